#pragma once

#include "platform/ofxIniSettings.h"

#include <atomic>
#include <mutex>
#include <optional>

class Replicator;
class Melody;
class testApp;

// The on-screen control panels. Until they are supported there is nothing to show.
//
// Threads: updateGui and updateInstruments may be called from any thread (the MIDI input
// thread among them) and only note the request; the frame update on the main thread carries
// it out (applyUpdate). requestLock guards the requested melody id; requested is atomic.
// Everything else: main thread only.
class Gui {
public:
    void init(testApp* owner, ofxIniSettings& /*settings*/) { app = owner; }
    // Asks for the instrument panel of the melody at the next frame. The melody is noted by
    // its id, so a melody deleted before that frame is not shown.
    void updateInstruments(Melody* melody);
    void showGear(bool /*shown*/) {}
    // Asks for a refresh of the panels from the current melody (force: also of the values
    // that did not change) at the next frame.
    void updateGui(bool force) { requested.fetch_or(force ? forced : plain); }
    // Main thread: the refreshes asked for since the last frame; true when there was one.
    bool applyUpdate();
    void toggleVisible() {}
    // True when the window point lies on a visible panel, which then takes the click.
    bool isHit(int /*x*/, int /*y*/) const { return false; }
    // True while the melody panel is shown.
    bool isMelodyPanelVisible() const { return false; }
    void showMeloDir() {}
    void showImageDir() {}
    void assignRoute(int /*melodyId*/, Replicator& /*replicator*/) {}
    void toggleNetwork(Replicator& /*replicator*/) {}

private:
    static constexpr int plain = 1;
    static constexpr int forced = 2;
    void refresh(bool /*force*/) {}
    void showInstruments(Melody* /*melody*/) {}

    testApp* app = nullptr;
    std::atomic<int> requested{0};
    std::mutex requestLock;
    bool instrumentsRequested = false;
    // The id of the melody asked for; none for a request without a melody.
    std::optional<int> instrumentsMelody;
};
