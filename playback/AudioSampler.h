#pragma once

// The sample player. Until samples are supported a note plays no sound here.
class AudioSampler {
public:
    void send(int /*channelNumber*/, int /*note*/, int /*velocity*/, int /*durationMs*/,
              float /*x*/, float /*y*/) {}
};
