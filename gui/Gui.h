#pragma once

#include "platform/ofxIniSettings.h"

class Melody;
class testApp;

// The on-screen control panels. Until they are supported there is nothing to show.
class Gui {
public:
    void init(testApp* /*app*/, ofxIniSettings& /*settings*/) {}
    void updateInstruments(Melody* /*melody*/) {}
    void showGear(bool /*shown*/) {}
};
