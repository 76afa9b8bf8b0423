#pragma once

#include <string>

class ofxMidiMessage;

// What the command file player and the queued text commands ask of the application object,
// which implements it: its own key handling, value interface, MIDI dispatch and loads. Called
// on the main thread.
class CommanderApp {
public:
    // Bit of a key code that marks a key received from a peer.
    static constexpr int peerKeyFlag = 0x8000;

    virtual bool isAllowed(int key) = 0;
    virtual void keyPressed(int key) = 0;
    virtual void setValue(int id, float x, int melodyId, bool broadcast) = 0;
    virtual void setStrValue(int id, std::string text, int melodyId, bool broadcast) = 0;
    // Asks the panels for a refresh at the next frame.
    virtual void updateGui(bool rebuildPlaying) = 0;
    virtual void newMidiMessage(ofxMidiMessage& message) = 0;
    virtual void goTo(float x, float y) = 0;
    virtual void select(int melodyId) = 0;
    virtual void loadImage(const std::string& name, bool broadcast) = 0;
    virtual void loadScale(const std::string& name, bool broadcast) = 0;
    virtual void loadStoredMelodies(const std::string& name) = 0;
    // True while a picture loads: the commands after the one that began it wait until it is in.
    virtual bool isLoading() const = 0;

protected:
    ~CommanderApp() = default;
};
