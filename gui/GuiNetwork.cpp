/*
 * Builds and answers the two network panels: an overview of this node's address, interfaces and
 * senders that opens and closes in turn, and a route panel that picks a control node to receive
 * the current route. A call off the main thread only records its request in atomic counters and
 * flags, along with the replicator, and applyPanelRequests replays them later. networkEvent sorts
 * the events of both panels.
 */
#include "Gui.h"

#include "GuiApp.h"
#include "platform/ofAppRunner.h"
#include "remote/Replicator.h"

#include <iostream>
#include <sstream>

namespace {
constexpr float networkWidth = 400;
constexpr int noticeMs = 2000;
} // namespace

// Off the main thread each call counts one toggle, so two quick calls replay as open, then close.
void Gui::toggleNetwork(Replicator& replicator) {
    if (!onMainThread()) {
        requestReplicator = &replicator;
        ++networkToggles;
        return;
    }
    if (networkCanvas) {
        networkCanvas.reset();
        return;
    }
    // While getSenders(false) lists nobody, no panel is built and the notice shows for two
    // seconds.
    if (replicator.getSenders(false).empty()) {
        app->publishInfo("not configured for network performance", ofColor::white, noticeMs);
        return;
    }
    networkCanvas = std::make_unique<ofxUISuperCanvas>("TE NETWORK", 0, 40, networkWidth,
                                                       ofGetHeight(), ofxUIFontSize::medium);
    ofxUISuperCanvas& p = *networkCanvas;
    p.addSpacer();
    p.addLabel("This TE: " + replicator.myAddress(), ofxUIFontSize::medium);
    addTextList(p, "Interfaces", Replicator::getIfList(), ofxUIFontSize::small);
    p.addSpacer();
    addTextList(p, "Senders", replicator.getSenders(true), ofxUIFontSize::small);
    p.autoSizeToFitWidgets();
    ofAddListener(p.newGUIEvent, this, &Gui::guiEvent);
}

// Returns true on every path; the first argument is not read.
bool Gui::assignRoute(int, Replicator& replicator) {
    if (!onMainThread()) {
        requestReplicator = &replicator;
        routeAsked = true;
        return true;
    }
    if (replicator.getSenders(false).empty()) {
        app->publishInfo("no active TE Control nodes found", ofColor::white, noticeMs);
        return true;
    }
    // Any earlier route panel, shown or hidden, is replaced. In a 1024 by 768 window the new one
    // starts at (512, 384), 400 wide and 384 high, before it fits its widgets.
    routeCanvas.reset();
    int width = ofGetWidth(), height = ofGetHeight();
    routeCanvas = std::make_unique<ofxUISuperCanvas>(
        "SELECT CONTROL NODE", static_cast<float>(width / 2), static_cast<float>(height / 2),
        networkWidth, static_cast<float>(height / 2), ofxUIFontSize::medium);
    ofxUISuperCanvas& p = *routeCanvas;
    p.addSpacer();
    addTextList(p, "SENDERS", replicator.getSenders(false), ofxUIFontSize::small);
    p.addSpacer();
    addCancelButton(p);
    p.autoSizeToFitWidgets();
    ofAddListener(p.newGUIEvent, this, &Gui::guiEvent);
    return true;
}

bool Gui::networkEvent(ofxUIWidget& widget) {
    ofxUIWidget* parent = widget.getParent();
    if (routeCanvas && parent == routeCanvas.get() &&
        widget.getKind() == ofxUIWidgetKind::labelButton) {
        routeCanvas->setVisible(false);
        return true;
    }
    if (!parent || parent->getKind() != ofxUIWidgetKind::radio)
        return false;
    ofxUIWidget* panel = parent->getParent();
    bool onRoutePanel = routeCanvas && panel == routeCanvas.get();
    if (!onRoutePanel && !(networkCanvas && panel == networkCanvas.get()))
        return false;
    // A radio also reports the entry it turns off; only the entry turned on acts.
    if (!static_cast<ofxUIToggle&>(widget).getValue())
        return true;
    // Only the route panel's list is named SENDERS (the overview's is Senders), so routeCanvas is
    // set past this point.
    if (parent->getName() != "SENDERS") {
        // Only for reading; the caption, as a peer's text is printed safe.
        std::cout << widget.getLabel() << "\t value3: 1" << std::endl;
        return true;
    }
    std::string node;
    // The node is the first whitespace-separated word of the name. A name with no word sends
    // nothing and leaves the panel up.
    if (std::istringstream(widget.getName()) >> node) {
        app->sendCurrentRouteTo(node.c_str());
        routeCanvas->setVisible(false);
    }
    return true;
}

// Each exchange reads and clears its request in one step, so a request made while this runs waits
// for the next call.
void Gui::applyPanelRequests() {
    for (int shows = visibleToggles.exchange(0); shows > 0; --shows)
        toggleVisible();
    int toggles = networkToggles.exchange(0);
    bool route = routeAsked.exchange(false);
    Replicator* replicator = requestReplicator.load();
    // toggleNetwork and assignRoute test the thread again, so they build panels only when this
    // runs on the main thread. The route panel is built after the toggles.
    for (; replicator && toggles > 0; --toggles)
        toggleNetwork(*replicator);
    if (replicator && route)
        assignRoute(-1, *replicator);
    if (imagesAsked.exchange(false))
        showImageDir();
    if (settingsAsked.exchange(false))
        showMeloDir();
}
