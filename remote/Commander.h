#pragma once

#include <string>

class ofxMidiMessage;
class testApp;

// The command file recorder and player. Until command files are supported nothing is
// recorded and nothing replayed; queued commands are handed over but not yet carried out.
class Commander {
public:
    void openIn(const std::string& /*name*/) {}
    void openOut(const std::string& /*name*/) {}
    // Runs the command-file lines whose time has come.
    void act() {}
    // Runs one queued text command.
    void act(const std::string& /*command*/) {}
    // Records a loaded picture, tuning or melodies file.
    void image(const std::string& /*name*/) {}
    void scale(const std::string& /*name*/) {}
    void restored(const std::string& /*name*/) {}

    // Recorded actions. Virtual so that a test can watch what would be recorded.
    virtual ~Commander() = default;
    virtual void value(int /*id*/, float /*x*/, int /*melodyId*/) {}
    virtual void svalue(int /*id*/, const std::string& /*text*/, int /*melodyId*/) {}
    virtual void select(int /*melodyId*/) {}
    // A click on the picture point x, y.
    virtual void goTo(float /*x*/, float /*y*/) {}
    virtual void key(int /*key*/) {}
    // A note or controller message that reached the MIDI input dispatch.
    virtual void midi(const ofxMidiMessage& /*message*/) {}

    testApp* app = nullptr;
};
