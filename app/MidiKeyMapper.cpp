/*
 * Binds MIDI controllers to the app's keys and commands. init reads the play, stop and instrument
 * controller numbers plus the texts ccmap0 through ccmap254 from the settings, and stores the
 * owner. handle tries the three fixed controls first, then the map. Before init, handle claims
 * nothing.
 */
#include "MidiKeyMapper.h"

#include "app/testApp.h"
#include "engine/MidiControl.h"
#include "platform/ofClock.h"
#include "platform/ofUtils.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxMidiMessage.h"

#include <algorithm>

namespace {
constexpr int mapSize = 255;
const char channelKeys[] = "0123456789ABCDEF";

bool startsWith(const std::string& text, const char* marker) {
    return text.rfind(marker, 0) == 0;
}
} // namespace

void MidiKeyMapper::init(ofxIniSettings& settings, testApp* owner) {
    playBtn = settings.get("playBtn", 45, MidiControl::controllerNumbers);
    stopBtn = settings.get("stopBtn", 46, MidiControl::controllerNumbers);
    instrKnob = settings.get("instrKnob", 14, MidiControl::controllerNumbers);
    for (int k = 0; k < mapSize; ++k) {
        std::string text = settings.get("ccmap" + std::to_string(k), "");
        // Only non-empty texts are stored, so an unset key leaves its controller unmapped.
        if (!text.empty())
            ccmap[k] = text;
    }
    app = owner;
}

bool MidiKeyMapper::handle(const ofxMidiMessage& message) {
    if (!app)
        return false;
    int control = message.control;
    if (control == playBtn) {
        // Only a nonzero value presses play; the zero that follows is claimed and ignored.
        if (message.value != 0)
            app->keyPressed('p');
        return true;
    }
    if (control == stopBtn) {
        app->paused = message.value != 0;
        return true;
    }
    if (control == instrKnob) {
        // Sixteen knob positions, one channel key each; the ends hold whatever comes beyond.
        int position = std::clamp(message.value / 8, 0, 15);
        app->keyPressed(channelKeys[position]);
        return true;
    }
    auto found = ccmap.find(control);
    if (found == ccmap.end())
        return false;
    return handleMapped(found->second, message.value);
}

bool MidiKeyMapper::handleMapped(const std::string& text, int value) {
    bool on = value != 0;
    // Matching is by prefix, and each switch is on while the value is nonzero.
    if (startsWith(text, "$table")) {
        app->showInstruments = on;
    } else if (startsWith(text, "$envelop")) {
        app->envelope.editMode = on;
    } else if (startsWith(text, "$panx")) {
        // The controller sets one axis's pan target in 0..1 and keeps the other axis's, gliding
        // from now.
        panning.startGlide(value / 127.f, panning.targetY,
                           static_cast<int>(ofGetElapsedTimeMillis()));
    } else if (startsWith(text, "$pany")) {
        panning.startGlide(panning.targetX, value / 127.f,
                           static_cast<int>(ofGetElapsedTimeMillis()));
    } else if (on) {
        // Other texts run only on a nonzero value, split at ';' with pieces trimmed and empty ones
        // dropped.
        app->commandQueue.push(ofSplitString(text, ";", true, true));
    }
    // Every mapped controller is claimed, even when its value changes nothing.
    return true;
}
