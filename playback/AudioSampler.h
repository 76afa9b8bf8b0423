#pragma once

#include "platform/ofxIniSettings.h"

// The sample player. Until samples are supported a note plays no sound here.
class AudioSampler {
public:
    // Reads the sample directories; there are none until samples are supported.
    void init(ofxIniSettings& /*settings*/) {}
    void send(int /*channelNumber*/, int /*note*/, int /*velocity*/, int /*durationMs*/,
              float /*x*/, float /*y*/) {}

    // Whether notes follow the panning; nothing pans until samples are supported.
    bool usePan = false;
};
