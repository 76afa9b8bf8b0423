#pragma once

#include "engine/Duration.h"

#include <list>

class Melody;
class PatternSet;
class ofImage;
class ofxIniSettings;
class testApp;

// The melody collection: selection, solo and navigation. Until the collection commands are
// supported it keeps the selection and the duration rule the image loading needs.
class Controller {
public:
    void init(ofxIniSettings& settings) { duration.init(settings); }
    void setImage(ofImage* picture, testApp* application) {
        image = picture;
        app = application;
    }
    Melody* getCurrentMelody() {
        if (solo)
            return solo;
        return melodies && current != melodies->end() ? *current : nullptr;
    }
    // Status text of the current melody.
    const char* info(float /*seconds*/) { return ""; }
    // The melody nearest the mouse; the selected one until the collection commands exist.
    Melody* nearestMelody() { return getCurrentMelody(); }
    // Restores the configured melodies file; none is read until the file is supported.
    const char* restoreMelodies(const char* /*name*/) { return ""; }

    std::list<Melody*>* melodies = nullptr;
    std::list<Melody*>::iterator current;
    Melody* solo = nullptr;
    testApp* app = nullptr;
    ofImage* image = nullptr;
    PatternSet* patterns = nullptr;
    NoteDuration duration;
};
