#pragma once

#include "platform/ofxIniSettings.h"

class Replicator;
class Melody;
class testApp;

// The on-screen control panels. Until they are supported there is nothing to show.
class Gui {
public:
    void init(testApp* /*app*/, ofxIniSettings& /*settings*/) {}
    void updateInstruments(Melody* /*melody*/) {}
    void showGear(bool /*shown*/) {}
    void updateGui(bool /*force*/) {}
    void toggleVisible() {}
    void showMeloDir() {}
    void showImageDir() {}
    void assignRoute(int /*melodyId*/, Replicator& /*replicator*/) {}
    void toggleNetwork(Replicator& /*replicator*/) {}
};
