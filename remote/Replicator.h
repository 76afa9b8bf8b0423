#pragma once

#include "LocalNetwork.h"
#include "OscTarget.h"
#include "SenderCheck.h"
#include "platform/DropReport.h"
#include "platform/ofThread.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxOscMessage.h"
#include "platform/ofxOscReceiver.h"
#include "platform/ofxOscSender.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ReplicatorApp;

// The network side of one instance: the OSC receiver, peer discovery, the peer table and the
// mirroring of actions to the live peers.
//
// Threads: init, invoke, sendTo and the route messages run on the main thread; the mirroring
// operations (and so sendToAll) on the main thread and the MIDI input thread; threadedFunction
// is the discovery thread, which reads only oscListen, discoveryInterval, network and
// discoverySender, all fixed after init (network guards itself). The receiver's socket thread
// fills its queue and, for each datagram, asks acceptsSender (check, which guards itself, and
// the live peers under the lock; maxAge is atomic). The ofThread base mutex (the replicator's
// lock) guards targets and the records' fields; it is innermost: nothing else is taken and
// nothing is sent or printed while it is held. A record may leave the table (a full table
// gives a stale peer's place to a new one), so a sender is handed out as a shared pointer:
// whoever took it keeps it valid after the lock is released and the record is gone.
class Replicator : public ofThread {
public:
    // The most peers the table holds. When it is full, a new peer takes the place of the one
    // silent longest, if that one has been silent for maxAge; the "remote" peers of the
    // settings always keep theirs.
    static constexpr size_t maxPeers = 64;
    // A peer's discovery messages are answered at most this often.
    static constexpr int replyEveryMs = 1000;
    // The shortest discovery period taken from the settings.
    static constexpr int minDiscoveryInterval = 500;

    // The longest the frame spends on the received messages; the rest wait for the next frame.
    static constexpr int drainBudgetMs = 20;

    // oscQueueBytes: the memory the received messages waiting for the frame may hold.
    explicit Replicator(size_t oscQueueBytes = ofxOscReceiver::defaultMaxQueuedBytes)
        : oscQueueBytes(oscQueueBytes) {}
    ~Replicator() override;

    void init(ReplicatorApp* app, ofxIniSettings& settings);
    // The port "oscListen" gave, 0 for none; main thread.
    int listenPort() const { return oscListen; }
    // Handles the OSC messages received before the call, within drainBudgetMs, then reports
    // the datagrams the receiver dropped; main thread, once per frame.
    void invoke();
    // The OSC messages received and not yet handled; 0 without a receiver. Any thread (the
    // receiver guards its queue).
    size_t waitingMessages();

    // Finds or makes the record of a peer ("a.b.c.d:port"), marks it heard from now and
    // returns its sender; null for another text or when the table is full of live peers.
    std::shared_ptr<ofxOscSender> updateSenders(const std::string& node, bool answered,
                                                bool isControl);
    // This instance's node address: its own address, ":" and the listen port.
    std::string myAddress();
    // The peers for the network panels: with all, every live peer, then "--- INACTIVE ---"
    // and the others; else only the live control nodes.
    std::vector<std::string> getSenders(bool all);

    // Sends to every live peer, once per address and port.
    void sendToAll(const ofxOscMessage& message);
    // Sends to the peer stored under node, live or not.
    void sendTo(const std::string& node, const ofxOscMessage& message);

    // Tells the live peers about a loaded picture or tuning.
    void image(const std::string& name);
    void scale(const std::string& name);
    // Mirrored actions. Virtual so that a test can watch what would reach the peers.
    virtual void value(int id, float x, int melodyId);
    virtual void svalue(int id, const std::string& text, int melodyId);
    virtual void select(int melodyId);
    // A key for the peers' own current melody, or (with a melody id) for that melody.
    virtual void key(int key);
    virtual void key(int key, int melodyId);
    virtual void play(int melodyId);
    virtual void pause(int melodyId);
    virtual void goTo(float x, float y);
    virtual void midiControl(int control, int value);
    virtual void midiNote(bool on, int channel, int pitch, int velocity);

    // A melody's route, to one node.
    void sendRouteHeader(const std::string& node, const std::string& imageName, int width,
                         int height, int melodyId, float x, float y, int colour, int count);
    void sendRoutePoint(const std::string& node, int melodyId, float x, float y);

    // This host's own IPv4 address (the first of an interface that is up and not loopback).
    static std::string getThisIp();
    // The address with its last part replaced by 255.
    static std::string broadcast(const std::string& address);
    // Every interface address of the host, a blank and the interface's name.
    static std::vector<std::string> getIfList();

protected:
    void threadedFunction() override;

private:
    void addRemotes(const std::string& list);
    void addRemote(const std::string& host, int port);
    // Under the lock: the record for node, made when missing and the table has room.
    OscTarget* findOrMake(const std::string& node) REQUIRES(mutex);
    // Under the lock: removes the peer silent longest if it is not live and not configured.
    bool evictStale() REQUIRES(mutex);
    // Socket thread: whether a datagram from host is read (see SenderCheck).
    bool acceptsSender(const std::string& host);
    // Main thread: the messages waiting now, within drainBudgetMs.
    void handleWaiting();
    // Main thread: counts the receiver's new drops and prints the line when one is due.
    void reportDrops();
    // The sender of a discovery message, when it is a valid node that is not this instance.
    bool announced(const ofxOscMessage& message, std::string& node);
    void discovered(const ofxOscMessage& message, const std::string& me);
    void heardFrom(const ofxOscMessage& message, bool isControl);
    // A live peer sends from host (dotted IPv4).
    bool isLiveHost(const std::string& host);
    void notice(const std::string& text, int rgb, int ms);
    // A peer heard: a notice that covers no other.
    void activity(const std::string& text, int rgb, int ms);

    ReplicatorApp* app = nullptr;
    int oscListen = 0;
    int discoveryInterval = INT_MAX;
    std::atomic<int> maxAge{60000};
    std::map<std::string, std::unique_ptr<OscTarget>> targets GUARDED_BY(mutex);
    ofxOscSender discoverySender;
    const size_t oscQueueBytes;
    // Its socket thread calls acceptsSender: the destructor ends it before anything else.
    std::unique_ptr<ofxOscReceiver> receiver;
    LocalNetwork network;
    SenderCheck check{network};
    // Main thread only: the datagrams the receiver dropped, reported once a second at most.
    DropReport drops{"OSC input full: ", " datagrams dropped"};
    uint64_t countedDrops = 0; // main thread only
};
