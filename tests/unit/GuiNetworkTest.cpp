#include "engine/Melody.h"
#include "platform/ofClock.h"
#include "platform/ofxUIPanelList.h"
#include "support/HeadlessApp.h"
#include "support/OscDatagram.h"
#include "support/OscTestReceiver.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The network panel and the route-target panel of a started program whose replicator knows
// peers: a control node and a plain peer, each a UDP socket on 127.0.0.1.
namespace {

std::vector<std::string> entryNames(const ofxUIWidget* list) {
    std::vector<std::string> names;
    for (const ofxUIToggle* t : static_cast<const ofxUIRadio*>(list)->getToggles())
        names.push_back(t->getName());
    return names;
}

void clickOn(const ofxUIWidget& widget) {
    ofVec3f at = widget.getRect().getCenter();
    ofxUIPanelList::mousePressed(at.x, at.y, 0);
    ofxUIPanelList::mouseReleased(at.x, at.y, 0);
}

// The info line's text and colour; empty when it shows nothing.
std::pair<std::string, ofColor> infoLine(const testApp& app) {
    std::pair<std::string, ofColor> shown;
    app.info.visible(shown.first, shown.second);
    return shown;
}

class GuiNetwork : public HeadlessApp {
protected:
    std::unique_ptr<testApp> makeApp() override {
        ofSetClock(&clock);
        return HeadlessApp::makeApp();
    }
    void SetUp() override {
        HeadlessApp::SetUp();
        control = "127.0.0.1:" + std::to_string(controlNode.port());
        plain = "127.0.0.1:" + std::to_string(plainPeer.port());
    }
    // The peers as discovery records them: answered, one of them a control node.
    void peersKnown() {
        app->replicator.updateSenders(control, true, true);
        app->replicator.updateSenders(plain, true, false);
    }
    ofManualClock clock{5000};
    OscTestReceiver controlNode, plainPeer;
    std::string control, plain;
};

TEST_F(GuiNetwork, WithoutAControlNodeOnlyNotices) {
    app->replicator.updateSenders(plain, true, false);
    app->keyPressed('W');
    EXPECT_EQ(app->gui.networkCanvas, nullptr);
    EXPECT_EQ(infoLine(*app), std::make_pair(std::string("not configured for network performance"),
                                             ofColor::white));
    app->keyPressed('Q');
    EXPECT_EQ(app->gui.routeCanvas, nullptr);
    EXPECT_EQ(infoLine(*app),
              std::make_pair(std::string("no active TE Control nodes found"), ofColor::white));
}

// Peers heard several times a second (as with "discoveryInterval=1000" and a few peers): the
// notice of the key stays for its time, not covered by the notices of peers heard.
class GuiNetworkDiscovery : public GuiNetwork {
protected:
    std::string config() const override {
        return "image=a.png\noscListen=" + std::to_string(listenPort) + "\n";
    }
    // Runs the replicator's frame work until the peer is answered, or for timeoutMs.
    bool answered(int timeoutMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        ReceivedOsc reply;
        while (std::chrono::steady_clock::now() < end) {
            app->replicator.invoke();
            if (plainPeer.receive(reply, 10) && reply.address == "/te/te")
                return true;
        }
        return false;
    }
    int listenPort = freeUdpPort();
};

TEST_F(GuiNetworkDiscovery, PeersHeardDoNotCoverTheKeysNotice) {
    app->keyPressed('W');
    for (int i = 0; i < 7; ++i) {
        plainPeer.send(oscDatagram(oscText("/te/discovery", plain)), listenPort);
        plainPeer.send(oscDatagram(oscText("/te/te", plain)), listenPort);
        // The first discovery is answered at once; later ones within the second are not.
        if (i == 0)
            ASSERT_TRUE(answered(5000));
        else
            answered(200);
        EXPECT_EQ(infoLine(*app).first, "not configured for network performance") << i;
        clock.advance(250);
    }
    clock.advance(250);
    plainPeer.send(oscDatagram(oscText("/te/te", plain)), listenPort);
    answered(300);
    EXPECT_EQ(infoLine(*app).first, "te " + plain);
}

TEST_F(GuiNetwork, KeyOpensTheNetworkPanelWithEveryPeerAndClosesIt) {
    peersKnown();
    clock.advance(3000);
    Gui& gui = app->gui;
    app->keyPressed('W');
    ASSERT_NE(gui.networkCanvas, nullptr);
    const ofxUISuperCanvas& panel = *gui.networkCanvas;
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.getRect().x, 0);
    EXPECT_EQ(panel.getRect().y, 40);
    std::vector<ofxUIWidget*> w = panel.getWidgets();
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[0]->getLabel(), "TE NETWORK");
    EXPECT_EQ(w[1]->getKind(), ofxUIWidgetKind::spacer);
    EXPECT_EQ(w[2]->getLabel(), "This TE: " + app->replicator.myAddress());
    EXPECT_EQ(w[3]->getName(), "Interfaces");
    EXPECT_EQ(entryNames(w[3]), Replicator::getIfList());
    EXPECT_EQ(w[4]->getKind(), ofxUIWidgetKind::spacer);
    EXPECT_EQ(w[5]->getName(), "Senders");
    // The control node and the plain peer, whichever the table puts first.
    std::vector<std::string> senders = entryNames(w[5]);
    std::sort(senders.begin(), senders.end());
    std::vector<std::string> want = {control + " TE Control 3 sec", plain + " TE 3 sec"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(senders, want);

    // Choosing a peer there only writes a line; no route goes anywhere.
    ofxUIToggle* entry = static_cast<ofxUIRadio*>(w[5])->getToggles()[0];
    testing::internal::CaptureStdout();
    clickOn(*entry);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), entry->getName() + "\t value3: 1\n");
    ReceivedOsc got;
    EXPECT_FALSE(controlNode.receive(got, 200)) << got.address;
    EXPECT_FALSE(plainPeer.receive(got, 0)) << got.address;

    // The key closes it, whether or not a control node is still live.
    clock.advance(120000);
    app->keyPressed('W');
    EXPECT_EQ(gui.networkCanvas, nullptr);
    app->keyPressed('W');
    EXPECT_EQ(gui.networkCanvas, nullptr);
}

TEST_F(GuiNetwork, ChoosingAControlNodeSendsItTheCurrentRoute) {
    peersKnown();
    Gui& gui = app->gui;
    app->keyPressed('Q');
    ASSERT_NE(gui.routeCanvas, nullptr);
    std::vector<ofxUIWidget*> w = gui.routeCanvas->getWidgets();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0]->getLabel(), "SELECT CONTROL NODE");
    EXPECT_EQ(w[2]->getName(), "SENDERS");
    // Only the control node: the plain peer is no place for a route.
    EXPECT_EQ(entryNames(w[2]), std::vector<std::string>{control + " TE Control 0 sec"});
    EXPECT_EQ(w[4]->getLabel(), "CANCEL");
    EXPECT_TRUE(static_cast<ofxUILabelButton*>(w[4])->getValue());

    Melody* current = app->controller.getCurrentMelody();
    ASSERT_NE(current, nullptr);
    clickOn(*static_cast<ofxUIRadio*>(w[2])->getToggles()[0]);
    EXPECT_FALSE(gui.routeCanvas->isVisible());
    ReceivedOsc header;
    ASSERT_TRUE(controlNode.receive(header, 2000));
    EXPECT_EQ(header.address, "/te/route/header");
    ASSERT_EQ(header.numbers.size(), 7u);
    EXPECT_EQ(header.texts, std::vector<std::string>{"a.png"});
    EXPECT_EQ(header.numbers[2], current->id);
    EXPECT_EQ(header.numbers[6], current->points.size());
    for (size_t i = 0; i < current->points.size(); ++i) {
        ReceivedOsc point;
        ASSERT_TRUE(controlNode.receive(point, 2000)) << i;
        EXPECT_EQ(point.address, "/te/route/point");
        EXPECT_EQ(point.numbers, (std::vector<double>{static_cast<double>(current->id),
                                                      current->points[i].x, current->points[i].y}));
    }
    ReceivedOsc more;
    EXPECT_FALSE(plainPeer.receive(more, 200)) << more.address;
}

TEST_F(GuiNetwork, CancelHidesTheRoutePanelUntilTheNextKeyReplacesIt) {
    peersKnown();
    Gui& gui = app->gui;
    app->keyPressed('Q');
    ASSERT_NE(gui.routeCanvas, nullptr);
    clickOn(*gui.routeCanvas->getWidgets().back());
    ASSERT_NE(gui.routeCanvas, nullptr);
    EXPECT_FALSE(gui.routeCanvas->isVisible());
    ReceivedOsc got;
    EXPECT_FALSE(controlNode.receive(got, 200)) << got.address;

    // With no live control node the key leaves the hidden panel as it was.
    const ofxUISuperCanvas* hidden = gui.routeCanvas.get();
    clock.advance(120000);
    app->keyPressed('Q');
    EXPECT_EQ(gui.routeCanvas.get(), hidden);
    EXPECT_FALSE(gui.routeCanvas->isVisible());
    app->replicator.updateSenders(control, true, true);
    app->keyPressed('Q');
    ASSERT_NE(gui.routeCanvas, nullptr);
    EXPECT_TRUE(gui.routeCanvas->isVisible());
}

TEST_F(GuiNetwork, KeysOnAnotherThreadOpenThePanelsAtTheNextFrame) {
    peersKnown();
    Gui& gui = app->gui;
    std::thread([&] {
        gui.toggleNetwork(app->replicator);
        EXPECT_TRUE(gui.assignRoute(-1, app->replicator));
    }).join();
    EXPECT_EQ(gui.networkCanvas, nullptr);
    EXPECT_EQ(gui.routeCanvas, nullptr);
    gui.applyUpdate();
    EXPECT_NE(gui.networkCanvas, nullptr);
    EXPECT_NE(gui.routeCanvas, nullptr);
    // Two toggles before a frame: closed and opened again.
    std::thread([&] {
        gui.toggleNetwork(app->replicator);
        gui.toggleNetwork(app->replicator);
    }).join();
    gui.applyUpdate();
    EXPECT_NE(gui.networkCanvas, nullptr);
}

} // namespace
