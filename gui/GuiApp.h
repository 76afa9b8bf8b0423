#pragma once

#include "engine/ValueId.h"
#include "platform/ofColor.h"

#include <string>

class AudioSampler;
class Controller;
class DrumKit;
class MidiOut;
class RecursiveMutex;

// What the control panels ask of the application object, which implements it: the key
// handling, value interface and loads a panel press goes to, and the parts of the program a
// refresh reads under appLock (getAppLock). Called on the main thread.
class GuiApp {
public:
    virtual RecursiveMutex& getAppLock() = 0;
    // The info line.
    virtual void publishInfo(const std::string& text, ofColor color, int ms) = 0;
    virtual Controller& getController() = 0;
    virtual DrumKit& getDrumKit() = 0;
    virtual MidiOut& getMidiOut() = 0;
    virtual AudioSampler& getSampler() = 0;
    virtual bool isPaused() const = 0;
    virtual int getBpm() const = 0;
    virtual int getBaseTick() const = 0;
    virtual int getAlpha() const = 0;

    virtual void keyPressed(int key) = 0;
    virtual void setValue(int id, float x, int melodyId, bool broadcast) = 0;
    virtual void setStrValue(int id, std::string text, int melodyId, bool broadcast) = 0;
    virtual void select(int melodyId) = 0;
    virtual void loadImage(const std::string& name, bool broadcast) = 0;
    virtual void loadStoredMelodies(const std::string& name) = 0;
    virtual void sendCurrentRouteTo(const char* nodeAddress) = 0;

protected:
    ~GuiApp() = default;
};
