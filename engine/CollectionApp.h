#pragma once

#include "ValueId.h"
#include "platform/ofColor.h"

#include <string>

class Analyzer;
class DrumKit;
class Melody;
class RecursiveMutex;

// What the melody collection (Controller) and a melodies file being restored (MelodyRestorer)
// ask of the application object, which implements it. Each operation runs on its caller's
// thread and guards itself as the application object says; getAppLock gives appLock.
class CollectionApp {
public:
    virtual RecursiveMutex& getAppLock() = 0;
    // The info line.
    virtual void publishInfo(const std::string& text, ofColor color, int ms) = 0;
    // The last mouse position in window pixels.
    virtual int getMouseX() const = 0;
    virtual int getMouseY() const = 0;
    // Asks the panels to show the melody's instruments at the next frame.
    virtual void updateInstruments(Melody* melody) = 0;
    virtual DrumKit& getDrumKit() = 0;
    virtual Analyzer& getAnalyzer() = 0;
    virtual std::string getImageName() const = 0;
    virtual int getBpm() const = 0;
    virtual int getBaseTick() const = 0;

    // The application's own key handling, value interface and loads.
    virtual void keyPressed(int key) = 0;
    virtual void setValue(int id, float x, int melodyId, bool broadcast) = 0;
    virtual void setStrValue(int id, std::string text, int melodyId, bool broadcast) = 0;
    virtual void select(int melodyId) = 0;
    virtual bool canOpenImage(const std::string& name) = 0;
    virtual bool loadFileImage(const std::string& name) = 0;
    virtual bool loadFileScale(const std::string& name) = 0;

protected:
    ~CollectionApp() = default;
};
