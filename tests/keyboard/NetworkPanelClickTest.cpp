#include "platform/ofxUIRadio.h"
#include "platform/ofxUISuperCanvas.h"
#include "platform/ofxUIToggle.h"
#include "remote/Replicator.h"
#include "support/ChildProcess.h"
#include "support/OscDatagram.h"
#include "support/OscTestReceiver.h"
#include "support/ProgramWindow.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <utility>
#include <vector>

// The network panels of the real program under real clicks. A UDP socket on 127.0.0.1 stands
// in for a control node: it announces itself to the program, which then counts it as a live
// peer and mirrors the performer's actions to it.
namespace {
constexpr float panelWidth = 400;

std::string config(const OscTestReceiver& receiver, int listenPort) {
    return "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
           "\noscListen=" + std::to_string(listenPort) + "\n";
}

std::string nodeAddress(const OscTestReceiver& node) {
    return "127.0.0.1:" + std::to_string(node.port());
}

// Announces the node as a control node to the program listening at port, until the program
// mirrors the selection of the big circle to it, which it does once the node is live. Returns
// the id of the selected melody; -1 when the node never hears of it.
int announceControlNode(const ProgramWindow& window, OscTestReceiver& node, int port) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        node.send(oscDatagram(oscText("/te/tec", nodeAddress(node))), port);
        pauseClicks();
        selectCircle(window);
        for (const ReceivedOsc& m : node.receiveUntil("/te/select", 3000))
            if (m.address == "/te/select" && m.numbers.size() == 1)
                return static_cast<int>(m.numbers[0]);
    }
    return -1;
}

// Every message the node receives up to and including the mirrored press of the key that
// comes count-th from now (within 20 s); the key's press is the sign that everything the
// program did before it has been sent.
std::vector<ReceivedOsc> untilKey(OscTestReceiver& node, char key, int count) {
    std::vector<ReceivedOsc> heard;
    ReceivedOsc m;
    while (count > 0 && node.receive(m, 20000)) {
        heard.push_back(m);
        if (m.address == "/te/key" && m.numbers.size() == 1 && m.numbers[0] == key)
            --count;
    }
    EXPECT_EQ(count, 0) << "the mirrored key " << key << " did not arrive";
    return heard;
}

std::vector<ReceivedOsc> routeMessages(const std::vector<ReceivedOsc>& heard) {
    std::vector<ReceivedOsc> route;
    for (const ReceivedOsc& m : heard)
        if (m.address.rfind("/te/route/", 0) == 0)
            route.push_back(m);
    return route;
}

// The route the node receives next: its header and as many points as the header announces,
// each within 20 s; other messages are passed over into before.
std::vector<ReceivedOsc> nextRoute(OscTestReceiver& node, std::vector<ReceivedOsc>& before) {
    std::vector<ReceivedOsc> route;
    size_t expected = 1;
    ReceivedOsc m;
    while (route.size() < expected && node.receive(m, 20000)) {
        if (m.address == "/te/route/header" && route.empty()) {
            route.push_back(m);
            if (m.numbers.size() == 7)
                expected += static_cast<size_t>(std::max(0.0, m.numbers[6]));
        } else if (m.address == "/te/route/point" && !route.empty()) {
            route.push_back(m);
        } else if (route.empty()) {
            before.push_back(m);
        }
    }
    return route;
}

// How many of the messages are a click on the picture mirrored ("/te/goto").
long pictureClicks(const std::vector<ReceivedOsc>& heard) {
    return std::count_if(heard.begin(), heard.end(),
                         [](const ReceivedOsc& m) { return m.address == "/te/goto"; });
}

// The middle of the node's entry on the route-target panel of a window of that size, measured
// with the widgets the program builds.
ofVec3f routeEntry(const ProgramWindow& window, const std::string& entry) {
    ofxUISuperCanvas panel("SELECT CONTROL NODE", static_cast<float>(window.width / 2),
                           static_cast<float>(window.height / 2), panelWidth,
                           static_cast<float>(window.height / 2), ofxUIFontSize::medium);
    panel.addSpacer();
    ofxUIRadio* list = panel.addRadio("SENDERS", {entry}, ofxUIFontSize::small);
    return list->getToggles()[0]->getRect().getCenter();
}

// The middles of the first entry of the network panel's "Interfaces" list and of its "Senders"
// list, when the sender is the only peer, measured with the widgets the program builds.
std::pair<ofVec3f, ofVec3f> networkEntries(const ProgramWindow& window, const std::string& sender) {
    ofxUISuperCanvas panel("TE NETWORK", 0, 40, panelWidth, static_cast<float>(window.height),
                           ofxUIFontSize::medium);
    panel.addSpacer();
    panel.addLabel("This TE: ", ofxUIFontSize::medium);
    ofxUIRadio* interfaces =
        panel.addRadio("Interfaces", Replicator::getIfList(), ofxUIFontSize::small);
    panel.addSpacer();
    ofxUIRadio* senders = panel.addRadio("Senders", {sender}, ofxUIFontSize::small);
    return {interfaces->getToggles()[0]->getRect().getCenter(),
            senders->getToggles()[0]->getRect().getCenter()};
}

// 'Q' lists the control node; a click on its entry sends it the route of the selected melody,
// the big circle, and hides the panel, and is no click on the picture (the melody does not go
// to the point, nothing is mirrored): a click at the same place then sends no route.
TEST(NetworkPanelClick, ChoosingTheControlNodeSendsItTheSelectedMelodysRoute) {
    OscTestReceiver receiver, node;
    int listenPort = freeUdpPort();
    std::string folder = makeTempFolder(config(receiver, listenPort));
    writeShapesPicture(folder + "/shapes.png");
    int selected = -1;
    std::vector<ReceivedOsc> route, beforeRoute, afterChoice;
    ChildResult r = runProgram({TE_BINARY}, folder, 150000, [&](int pid) {
        ProgramWindow window = openWindow(receiver, pid);
        ASSERT_GT(window.width, 0);
        selected = announceControlNode(window, node, listenPort);
        ASSERT_GE(selected, 0);
        ofVec3f entry = routeEntry(window, nodeAddress(node) + " TE Control 0 sec");
        pauseClicks();
        press(window.id, "Q");
        window.clickWindowPoint(entry.x, entry.y);
        route = nextRoute(node, beforeRoute);
        pauseClicks();
        window.clickWindowPoint(entry.x, entry.y);
        press(window.id, "Q");
        afterChoice = untilKey(node, 'Q', 1);
        press(window.id, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;

    ASSERT_GT(route.size(), 1u) << r.output;
    const ReceivedOsc& header = route[0];
    EXPECT_EQ(header.texts, std::vector<std::string>{"shapes.png"});
    ASSERT_EQ(header.numbers.size(), 7u);
    // The picture's size, the melody, its centre (the circle's), its colour and its points.
    EXPECT_EQ(header.numbers[0], ProgramWindow::pictureW);
    EXPECT_EQ(header.numbers[1], ProgramWindow::pictureH);
    EXPECT_EQ(header.numbers[2], selected);
    EXPECT_NEAR(header.numbers[3], 260, 3);
    EXPECT_NEAR(header.numbers[4], 180, 3);
    EXPECT_EQ(header.numbers[6], route.size() - 1);
    for (size_t i = 1; i < route.size(); ++i) {
        const ReceivedOsc& point = route[i];
        ASSERT_EQ(point.numbers.size(), 3u) << i;
        EXPECT_EQ(point.numbers[0], selected) << i;
        // On the circle's outline (radius 70).
        EXPECT_NEAR(std::hypot(point.numbers[1] - 260, point.numbers[2] - 180), 70, 5) << i;
    }
    EXPECT_TRUE(routeMessages(afterChoice).empty()) << routeMessages(afterChoice)[0].address;
    EXPECT_EQ(pictureClicks(beforeRoute), 0) << "the click on the entry reached the picture";
}

// 'W' shows the interfaces and the peers for reading: a click on an entry writes it on the
// console, sends nothing and is no click on the picture; 'W' again closes the panel, after
// which a click there writes nothing.
TEST(NetworkPanelClick, EntriesAreForReadingAndTheKeyClosesThePanel) {
    OscTestReceiver receiver, node;
    int listenPort = freeUdpPort();
    std::string folder = makeTempFolder(config(receiver, listenPort));
    writeShapesPicture(folder + "/shapes.png");
    std::vector<ReceivedOsc> heard;
    std::string firstInterface = Replicator::getIfList().at(0);
    ChildResult r = runProgram({TE_BINARY}, folder, 150000, [&](int pid) {
        ProgramWindow window = openWindow(receiver, pid);
        ASSERT_GT(window.width, 0);
        ASSERT_GE(announceControlNode(window, node, listenPort), 0);
        auto [interface, sender] = networkEntries(window, nodeAddress(node) + " TE Control 0 sec");
        pauseClicks();
        press(window.id, "W");
        window.clickWindowPoint(interface.x, interface.y);
        pauseClicks();
        window.clickWindowPoint(sender.x, sender.y);
        press(window.id, "W");
        pauseClicks();
        window.clickWindowPoint(sender.x, sender.y);
        heard = untilKey(node, 'W', 2);
        press(window.id, "Escape Return");
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(routeMessages(heard).empty()) << routeMessages(heard)[0].address;
    EXPECT_EQ(pictureClicks(heard), 0) << "a click on an entry reached the picture";
    EXPECT_NE(r.output.find("\n" + firstInterface + "\t value3: 1\n"), std::string::npos)
        << r.output;
    std::regex senderLine(std::regex_replace(nodeAddress(node), std::regex("\\."), "\\.") +
                          " TE Control [0-9]+ sec\t value3: 1\n");
    auto lines = std::sregex_iterator(r.output.begin(), r.output.end(), senderLine);
    EXPECT_EQ(std::distance(lines, std::sregex_iterator()), 1) << r.output;
    size_t written = 0;
    for (size_t at = r.output.find("\t value3: 1\n"); at != std::string::npos;
         at = r.output.find("\t value3: 1\n", at + 1))
        ++written;
    EXPECT_EQ(written, 2u) << r.output;
}

} // namespace
