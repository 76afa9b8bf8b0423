#include "ofxMidiApi.h"

#include <unistd.h>

RtMidi::Api ofxMidiSystemApi() {
    // Probing the device avoids ALSA's own complaints on machines (containers) without one.
    static const bool hasSequencer = access("/dev/snd/seq", R_OK | W_OK) == 0;
    return hasSequencer ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}
