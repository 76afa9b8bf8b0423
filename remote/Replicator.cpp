/*
 * Runs one instance's networking. init reads the settings, opens the filtered OSC receiver, fills
 * the trust list and configured peers, derives maxAge, and starts the discovery broadcast thread.
 * invoke, once per frame, drains the receiver: discovery and "/te/te" or "/te/tec" announcements
 * update the peer table, and everything else goes to the application. The mirroring methods build
 * typed messages and pass them to sendToAll, which copies the live senders under the lock and
 * sends after releasing it. Each table access holds the ofThread mutex, and a sender leaves the
 * lock only as a shared pointer.
 */
#include "Replicator.h"

#include "NodeAddress.h"
#include "ReplicatorApp.h"
#include "platform/ofClock.h"
#include "platform/ofUtils.h"
#include "playback/AllThreads.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>

namespace {
int64_t now() {
    // Signed so that now() - maxAge may go negative early in the run, which is what makes
    // never-seen peers count as live.
    return static_cast<int64_t>(ofGetElapsedTimeMillis());
}

void addArg(ofxOscMessage& m, int32_t value) {
    m.addIntArg(value);
}
void addArg(ofxOscMessage& m, float value) {
    m.addFloatArg(value);
}
void addArg(ofxOscMessage& m, const std::string& value) {
    m.addStringArg(value);
}

// A message with its arguments in order, typed by their C++ types.
template <typename... Args> ofxOscMessage message(const char* address, const Args&... args) {
    ofxOscMessage m;
    m.setAddress(address);
    (addArg(m, args), ...);
    return m;
}

// Shift, Ctrl and Alt alone as key codes (the window system's code plus 0x100).
bool isModifierAlone(int key) {
    return key >= 0x170 && key <= 0x175;
}
} // namespace

Replicator::~Replicator() {
    // The receiver goes first: its socket thread calls acceptsSender, which reads check and
    // targets, and these must still exist.
    receiver.reset();
    stopThread();
    waitForThread();
    AllThreads::removeThread(this);
}

void Replicator::init(ReplicatorApp* application, ofxIniSettings& settings) {
    app = application;
    // Clamped to 0..65535; 0 means no receiver and no discovery.
    oscListen = settings.get("oscListen", 0, {0, NodeAddress::maxPort});
    if (oscListen != 0) {
        auto opened = std::make_unique<ofxOscReceiver>(oscQueueBytes);
        // The filter is set before setup, so no datagram is ever handled unchecked.
        opened->setSenderFilter(
            [this](const std::string& host, int) { return acceptsSender(host); });
        // On failure the receiver stays null, so invoke and waitingMessages do nothing.
        if (opened->setup(oscListen)) {
            receiver = std::move(opened);
            std::cout << "Listening OSC at " << oscListen << std::endl;
        } else {
            std::cout << "cannot listen OSC at " << oscListen << std::endl;
        }
    }
    check.allowList(settings.get("oscAllow", ""));
    bool discovery = settings.get("discovery", false);
    if (discovery) {
        for (const std::string& line : getIfList())
            std::cout << line << std::endl;
        addRemotes(settings.get("remote", ""));
        discoveryInterval =
            std::max(minDiscoveryInterval, settings.get("discoveryInterval", 10000));
    } else {
        // With no discovery thread, the interval only serves as a value that keeps maxAge from
        // being raised.
        discoveryInterval = INT_MAX;
    }
    int age = settings.get("maxAge", 60000);
    // A peer must survive a missed broadcast: with an interval of 10000, maxAge is at least 20000.
    // The 2LL product cannot overflow, and the result is capped at INT_MAX.
    if (discovery && age < 2LL * discoveryInterval)
        age = static_cast<int>(std::min<int64_t>(INT_MAX, 2LL * discoveryInterval));
    maxAge = age;
    if (!discovery)
        return;
    // Discovery needs the listen port: broadcasts target it, and peers' answers arrive on it.
    if (oscListen == 0) {
        std::cout << "discovery needs oscListen" << std::endl;
        return;
    }
    // Broadcasts to this host's address with its last part set to 255, on this instance's own
    // port, so peers are found only if they listen on the same port.
    discoverySender.setup(broadcast(network.ownAddress()), oscListen);
    setThreadName("Discovery");
    AllThreads::addThread(this);
    startThread(true);
}

// The list is split on ';', with empty parts ignored and parts trimmed. A bare host takes
// oscListen as its port. An entry naming one of this host's own interface addresses on oscListen
// is excluded.
void Replicator::addRemotes(const std::string& list) {
    std::vector<std::string> own;
    for (const std::string& line : getIfList())
        own.push_back(line.substr(0, line.find(' ')));
    auto isOwn = [&](const std::string& host) {
        return std::find(own.begin(), own.end(), host) != own.end();
    };
    for (const std::string& item : ofSplitString(list, ";", true, true)) {
        size_t colon = item.find(':');
        if (colon == std::string::npos) {
            if (isOwn(item))
                std::cout << "excluded " << item << std::endl;
            else
                addRemote(item, oscListen);
            continue;
        }
        std::string host = item.substr(0, colon);
        std::string portText = item.substr(colon + 1);
        int port = 0;
        // %d takes leading digits, so "9000x" gives 9000; only text that starts with no number is
        // refused. The range is left to the sender's setup.
        if (std::sscanf(portText.c_str(), "%d", &port) != 1) {
            std::cout << "failed sscanf " << portText << std::endl;
            continue;
        }
        if (isOwn(host) && port == oscListen)
            std::cout << "excluded " << host << ":" << port << std::endl;
        else
            addRemote(host, port);
    }
}

void Replicator::addRemote(const std::string& host, int port) {
    // The key uses the host as written. A host name therefore gives a different key than the
    // dotted key discovery makes for the same peer, and sendToAll's endpoint check avoids sending
    // twice.
    std::string key = host + ":" + std::to_string(port);
    auto target = std::make_unique<OscTarget>();
    // A name from the settings is looked up here, once; one that fails is reported and left out.
    if (!target->sender->setup(host, port))
        return;
    // The configured peers may steer this instance, as they could not be heard from otherwise.
    check.allow(target->sender->getHostAddress());
    // Configured records are never chosen by evictStale.
    target->configured = true;
    MutexLock<Mutex> guard(mutex);
    // With a full table a new configured peer is dropped, not given an evicted place. A repeated
    // entry replaces its record with a fresh one.
    if (targets.size() >= maxPeers && !targets.count(key))
        return;
    targets[key] = std::move(target);
}

void Replicator::threadedFunction() {
    while (isThreadRunning()) {
        // Announces this node as "address:port"; announced on the receiving side reads only the
        // port from it.
        discoverySender.sendMessage(message("/te/discovery", myAddress()));
        // The sleep is counted from after the send, so the period is the interval plus the time to
        // send.
        sleepUntilMicros(ofGetElapsedTimeMicros() +
                         static_cast<uint64_t>(discoveryInterval) * 1000);
    }
    AllThreads::removeThread(this);
}

std::string Replicator::getThisIp() {
    return LocalNetwork::readOwnAddress();
}

std::string Replicator::broadcast(const std::string& address) {
    size_t dot = address.rfind('.');
    if (dot == std::string::npos) {
        std::cout << "possible broadcast problem: " << address << std::endl;
        return address;
    }
    return address.substr(0, dot + 1) + "255";
}

std::vector<std::string> Replicator::getIfList() {
    return LocalNetwork::describe();
}

std::string Replicator::myAddress() {
    return network.ownAddress() + ":" + std::to_string(oscListen);
}

void Replicator::invoke() {
    // Without a receiver there are also no drops to report.
    if (!receiver)
        return;
    handleWaiting();
    // After the messages: whatever was dropped before the last one handled is in this report.
    reportDrops();
}

size_t Replicator::waitingMessages() {
    return receiver ? receiver->waitingMessages() : 0;
}

void Replicator::handleWaiting() {
    // Only what waits now: messages arriving meanwhile are the next frame's.
    size_t waiting = receiver->waitingMessages();
    if (waiting == 0)
        return;
    std::string me = myAddress();
    uint64_t start = ofGetElapsedTimeMicros();
    ofxOscMessage m;
    // Stops early after 20000 µs, while the application loads a picture (the rest wait for a later
    // frame), or when the queue runs dry. m is reused for each message.
    for (size_t handled = 0; handled < waiting; ++handled) {
        if (ofGetElapsedTimeMicros() - start >= drainBudgetMs * 1000ULL ||
            (app && app->isLoading()) || !receiver->getNextMessage(&m))
            break;
        const std::string& address = m.getAddress();
        if (address == "/te/discovery")
            discovered(m, me);
        else if (address == "/te/te")
            heardFrom(m, false);
        else if (address == "/te/tec")
            heardFrom(m, true);
        else if (app)
            app->newOscMessage(m);
    }
}

bool Replicator::acceptsSender(const std::string& host) {
    // isLiveHost is evaluated and releases the replicator's lock before check takes its own mutex,
    // so the two locks are never nested.
    return check.accepts(host, isLiveHost(host));
}

void Replicator::reportDrops() {
    // The receiver's count is cumulative; with 130 dropped in all and 100 already counted, 30 are
    // reported now.
    uint64_t dropped = receiver->droppedDatagrams();
    drops.count(dropped - countedDrops);
    countedDrops = dropped;
    std::string line = drops.take();
    if (!line.empty())
        std::cout << line << std::endl;
}

bool Replicator::isLiveHost(const std::string& host) {
    int64_t cutoff = now() - maxAge;
    MutexLock<Mutex> guard(mutex);
    // Matches the key's host part, up to the last ':', on any port. A record keyed by a configured
    // host name never matches a dotted source.
    for (const auto& [key, target] : targets)
        if (target->isLive(cutoff) && key.compare(0, key.rfind(':'), host) == 0)
            return true;
    return false;
}

bool Replicator::announced(const ofxOscMessage& m, std::string& node) {
    NodeAddress named;
    if (m.getNumArgs() < 1 || !NodeAddress::parse(m.getArgAsString(0), named))
        return false;
    // The record names the host the datagram came from, whatever address the text gives.
    NodeAddress source{m.getRemoteIp(), named.port};
    uint32_t address = 0;
    if (!NodeAddress::parseIPv4(source.host, address))
        return false;
    node = source.toString();
    // Also catches this host's own broadcast from any of its addresses on the same port, not only
    // the one in myAddress.
    bool self = node == myAddress() || (named.port == oscListen && network.isThisHost(address));
    return !self;
}

void Replicator::discovered(const ofxOscMessage& m, const std::string& me) {
    std::string node;
    if (!announced(m, node))
        return;
    activity("discovery from " + node, 0x222222, 2000);
    std::shared_ptr<ofxOscSender> sender;
    {
        MutexLock<Mutex> guard(mutex);
        // A null target means the text is no node, or the table is full of live or configured
        // peers; the message is then ignored without a reply.
        OscTarget* target = findOrMake(node);
        if (!target)
            return;
        target->lastSeen = now();
        // A reply goes out at most once per replyEveryMs per peer, however often it broadcasts.
        // Discovery alone leaves answered false.
        if (target->lastReply < 0 || now() - target->lastReply >= replyEveryMs) {
            target->lastReply = now();
            sender = target->sender;
        }
    }
    if (!sender)
        return;
    // Sent after the lock is released; the shared pointer keeps the sender valid even if the
    // record is evicted meanwhile.
    sender->sendMessage(message("/te/te", me));
}

void Replicator::heardFrom(const ofxOscMessage& m, bool isControl) {
    std::string node;
    if (!announced(m, node))
        return;
    activity((isControl ? "control " : "te ") + node, 0x444444, 2000);
    updateSenders(node, true, isControl);
}

OscTarget* Replicator::findOrMake(const std::string& node) {
    auto found = targets.find(node);
    // An existing record is returned even when the table is full.
    if (found != targets.end())
        return found->second.get();
    NodeAddress address;
    // A new record needs a parseable node and, on a full table, a successful eviction.
    if (!NodeAddress::parse(node, address) || (targets.size() >= maxPeers && !evictStale()))
        return nullptr;
    auto target = std::make_unique<OscTarget>();
    // A dotted address and a valid port: set up without any lookup or report.
    target->sender->setup(address.host, address.port);
    OscTarget* made = target.get();
    targets[node] = std::move(target);
    return made;
}

bool Replicator::evictStale() {
    int64_t cutoff = now() - maxAge;
    auto stalest = targets.end();
    for (auto t = targets.begin(); t != targets.end(); ++t) {
        const OscTarget& target = *t->second;
        // Only discovered peers that were seen and are past maxAge qualify. Configured or
        // never-seen records keep their place.
        if (target.configured || !target.lastSeen || target.isLive(cutoff))
            continue;
        // Picks the smallest lastSeen, that is, the peer silent longest.
        if (stalest == targets.end() || *target.lastSeen < *stalest->second->lastSeen)
            stalest = t;
    }
    if (stalest == targets.end())
        return false;
    targets.erase(stalest);
    return true;
}

std::shared_ptr<ofxOscSender> Replicator::updateSenders(const std::string& node, bool answered,
                                                        bool isControl) {
    MutexLock<Mutex> guard(mutex);
    OscTarget* target = findOrMake(node);
    if (!target)
        return nullptr;
    target->lastSeen = now();
    // isControl is changed only together with answered, so an unanswered peer is never a control
    // node.
    if (answered) {
        target->answered = true;
        target->isControl = isControl;
    }
    return target->sender;
}

std::vector<std::string> Replicator::getSenders(bool all) {
    int64_t time = now();
    int64_t cutoff = time - maxAge;
    std::vector<std::string> result;
    std::vector<std::string> inactive;
    bool anyAnswered = false;
    {
        MutexLock<Mutex> guard(mutex);
        for (const auto& [node, target] : targets) {
            anyAnswered = anyAnswered || target->answered;
            if (!target->lastSeen) {
                inactive.push_back(node + " never seen");
                continue;
            }
            // Whole seconds by integer division: 2500 ms shows as "2 sec".
            std::string age = std::to_string((time - *target->lastSeen) / 1000) + " sec";
            const char* label = !target->answered ? "?" : target->isControl ? "TE Control" : "TE";
            std::string line = node + " " + label + " " + age;
            // With all false, only live control nodes are listed and the inactive ones are never
            // shown.
            if (*target->lastSeen > cutoff && (all || target->isControl))
                result.push_back(line);
            else
                inactive.push_back(line);
        }
    }
    if (all && !inactive.empty()) {
        result.push_back("--- INACTIVE ---");
        result.insert(result.end(), inactive.begin(), inactive.end());
    }
    // Since a control node must have answered, this notice only appears when all is true.
    if (!anyAnswered && !result.empty())
        notice("No responses from other nodes - check firewall", 0xffff00, 4000);
    return result;
}

void Replicator::sendToAll(const ofxOscMessage& m) {
    int64_t cutoff = now() - maxAge;
    std::vector<std::shared_ptr<ofxOscSender>> live;
    {
        MutexLock<Mutex> guard(mutex);
        std::set<uint64_t> endpoints;
        for (const auto& entry : targets) {
            const OscTarget& target = *entry.second;
            // Never-seen configured peers pass while cutoff < 0, that is, during the first maxAge
            // ms of the run. One message goes to each endpoint, even when two records share it.
            if (target.isLive(cutoff) && endpoints.insert(target.sender->getEndpoint()).second)
                live.push_back(target.sender);
        }
    }
    for (const auto& sender : live)
        sender->sendMessage(m);
}

void Replicator::sendTo(const std::string& node, const ofxOscMessage& m) {
    // Exact key match only, whether live or not; the result is reported on the info line either
    // way.
    std::shared_ptr<ofxOscSender> sender;
    {
        MutexLock<Mutex> guard(mutex);
        auto found = targets.find(node);
        if (found != targets.end())
            sender = found->second->sender;
    }
    if (!sender) {
        notice("not found: " + node, 0xffff00, 2000);
        return;
    }
    sender->sendMessage(m);
    notice("sent " + m.getAddress() + " " + node, 0x7f7f7f, 2000);
}

void Replicator::notice(const std::string& text, int rgb, int ms) {
    if (app)
        app->publishInfo(text, ofColor(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff), ms);
}

void Replicator::activity(const std::string& text, int rgb, int ms) {
    if (app)
        app->publishActivity(text, ofColor(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff), ms);
}

void Replicator::image(const std::string& name) {
    sendToAll(message("/te/image", name));
}

void Replicator::scale(const std::string& name) {
    sendToAll(message("/te/scale", name));
}

void Replicator::value(int id, float x, int melodyId) {
    // On the wire, melodyId comes before x, unlike the parameter order.
    sendToAll(message("/te/value", id, melodyId, x));
}

void Replicator::svalue(int id, const std::string& text, int melodyId) {
    sendToAll(message("/te/svalue", id, melodyId, text));
}

void Replicator::select(int melodyId) {
    sendToAll(message("/te/select", melodyId));
}

void Replicator::key(int key) {
    if (!isModifierAlone(key))
        sendToAll(message("/te/key", key));
}

void Replicator::key(int key, int melodyId) {
    if (!isModifierAlone(key))
        sendToAll(message("/te/key", key, melodyId));
}

void Replicator::play(int melodyId) {
    sendToAll(message("/te/melody/play", melodyId));
}

void Replicator::pause(int melodyId) {
    sendToAll(message("/te/melody/pause", melodyId));
}

void Replicator::goTo(float x, float y) {
    sendToAll(message("/te/goto", x, y));
}

void Replicator::midiControl(int control, int value) {
    sendToAll(message("/te/midi/control", control, value));
}

void Replicator::midiNote(bool on, int channel, int pitch, int velocity) {
    // Only the MIDI channel (the low byte of a channel number): a peer takes channels 1..16
    // and would drop a note of a melody on a second port.
    int midiChannel = channel > 0 ? std::max(1, channel & 0xff) : 1;
    // The note state travels as an int, 1 or 0.
    sendToAll(message("/te/midi/note", on ? 1 : 0, midiChannel, pitch, velocity));
}

void Replicator::sendRouteHeader(const std::string& node, const std::string& imageName, int width,
                                 int height, int melodyId, float x, float y, int colour,
                                 int count) {
    sendTo(node,
           message("/te/route/header", imageName, width, height, melodyId, x, y, colour, count));
}

void Replicator::sendRoutePoint(const std::string& node, int melodyId, float x, float y) {
    sendTo(node, message("/te/route/point", melodyId, x, y));
}
