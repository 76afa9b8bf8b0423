#pragma once

#include "platform/ofxIniSettings.h"

#include <atomic>

class Replicator;
class Melody;
class testApp;

// The on-screen control panels. Until they are supported there is nothing to show.
//
// Threads: updateGui may be called from any thread and only notes the request; the frame
// update on the main thread carries it out (applyUpdate). Everything else: main thread only.
class Gui {
public:
    void init(testApp* /*app*/, ofxIniSettings& /*settings*/) {}
    void updateInstruments(Melody* /*melody*/) {}
    void showGear(bool /*shown*/) {}
    // Asks for a refresh of the panels from the current melody (force: also of the values
    // that did not change) at the next frame.
    void updateGui(bool force) { requested.fetch_or(force ? forced : plain); }
    // Main thread: the refresh asked for since the last frame; true when there was one.
    bool applyUpdate() {
        int request = requested.exchange(0);
        if (request != 0)
            refresh((request & forced) != 0);
        return request != 0;
    }
    void toggleVisible() {}
    void showMeloDir() {}
    void showImageDir() {}
    void assignRoute(int /*melodyId*/, Replicator& /*replicator*/) {}
    void toggleNetwork(Replicator& /*replicator*/) {}

private:
    static constexpr int plain = 1;
    static constexpr int forced = 2;
    void refresh(bool /*force*/) {}

    std::atomic<int> requested{0};
};
