#pragma once

class MidiOut;
class OscSender;
class SerialSender;
class AudioSampler;

// The outputs one note goes to, passed by value; a null entry leaves that output out.
struct SenderSet {
    MidiOut* midiOut = nullptr;
    OscSender* osc = nullptr;
    SerialSender* serial = nullptr;
    AudioSampler* audio = nullptr;
};
