#pragma once

#include "platform/ofxIniSettings.h"

#include <string>

class testApp;

// The OSC receiver, peer discovery and mirroring to peers. Until the network side is
// supported nothing is received and nothing is mirrored.
class Replicator {
public:
    void init(testApp* /*app*/, ofxIniSettings& /*settings*/) {}
    // Handles the OSC messages received since the last frame.
    void invoke() {}
    // Tells the live peers about a loaded picture or tuning.
    void image(const std::string& /*name*/) {}
    void scale(const std::string& /*name*/) {}

    // Mirrored actions. Virtual so that a test can watch what would reach the peers.
    virtual ~Replicator() = default;
    virtual void value(int /*id*/, float /*x*/, int /*melodyId*/) {}
    virtual void svalue(int /*id*/, const std::string& /*text*/, int /*melodyId*/) {}
    virtual void select(int /*melodyId*/) {}
    // A key for the peers' own current melody, or (with a melody id) for that melody.
    virtual void key(int /*key*/) {}
    virtual void key(int /*key*/, int /*melodyId*/) {}
    virtual void play(int /*melodyId*/) {}
    virtual void pause(int /*melodyId*/) {}
    // A note or controller from a local MIDI input port.
    virtual void midiNote(bool /*on*/, int /*channel*/, int /*pitch*/, int /*velocity*/) {}
    virtual void midiControl(int /*control*/, int /*value*/) {}

    // This host's own IPv4 address for the window title; a fallback when there is none.
    static std::string getThisIp();
};
