#pragma once

#include "ofWakeSignal.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class ofxMidiJackPort;

// The program's one JACK client: it holds every MIDI input and output port of the process,
// is opened on first use and closed when the process exits (after the messages still queued
// have left). With no JACK server there are no ports; a server that goes away is reported once
// (before the first port opens, when the client is next used) and the program goes on without
// MIDI.
//
// Until a port opens the client only lists the other clients' ports: it has no JACK port, is
// not activated and so runs no process cycle, and the delivery thread does not run. A program
// that opens no MIDI port costs the server and the processor nothing each period.
//
// Its JACK ports ("MidiOut0", "MidiIn0", ...) are all registered when the first port opens,
// just before the client is activated, and stay until it closes: libjack walks a client's port
// list on its notification thread without a lock, so a port registered or unregistered later
// could crash it. Opening a port connects a free one and gives it a ring; closing disconnects
// it.
//
// Outgoing messages wait in each port's ring until the next process cycle takes them. The
// process callback never locks, allocates or prints: it finds the open ports in a fixed table
// of atomic pointers and counts its cycles, so that a closing port is taken out of the table
// and kept until a whole cycle has passed; only then are its connection and ring let go.
// Incoming messages are copied by the callback into the port's ring and handed out on this client's
// delivery thread, an ordinary thread that also prints the drop reports (at most once a second
// per port) and the loss of the server. One thread of the program may take the deliveries over
// (takeDeliveries): the cycle then wakes it through inputArrived and it empties the rings
// itself. It takes no lock of the client, finding the open inputs in the cycle's table as the
// callback does, so it may run realtime (runAsInputThread) without waiting on a thread that
// opens or closes a port; close keeps an input until every pass of that thread that may have
// seen it has ended.
//
// Threads: the port listings, open and close run on the program's threads (the main thread at
// start-up and closing); `mutex` guards the client handle, the port list and the
// slots in use, and is never taken by the process callback, nor by the thread that took the
// deliveries as it hands them out. The delivery thread delivers under `mutex`; a delivery target
// must not open or close ports. A forked child gets a client of its own; it never touches its
// parent's.
class ofxMidiJack {
public:
    // Hands one incoming message (its bytes and the seconds since the port's message before)
    // to the port's owner.
    using Deliver = void (*)(double deltatime, std::vector<unsigned char>* bytes, void* context);

    // Ports of each direction open at once, over all the process's MIDI objects.
    static constexpr size_t portsEach = 16;

    static ofxMidiJack& shared();

    // Full names of the other clients' MIDI ports: those that receive (what an output may
    // connect to) when receivers is true, else those that send.
    std::vector<std::string> listPorts(bool receivers);

    // Connects a free port of the client to the port named target, once the connection is in
    // force; null, with the reason on standard output, when that fails.
    ofxMidiJackPort* openOutput(const std::string& target);
    ofxMidiJackPort* openInput(const std::string& source, Deliver deliver, void* context);
    // Lets the messages still queued on an output leave, takes the port out of the process
    // cycle, waits for the cycle to pass, then disconnects it and frees its ring. Null does
    // nothing.
    void close(ofxMidiJackPort* port);
    // Queues one whole message on an output port. The ring keeps room for ending the notes
    // the port sounds (ofxMidiSoundingNotes): when it fills, note-ons and the other messages
    // are dropped and the drops counted, never one that ends a sounding note (a note-off or
    // an all-notes-off). Called by one thread at a time per port; takes no lock.
    static void send(ofxMidiJackPort* port, const unsigned char* bytes, size_t size);
    // Gives a thread that carries incoming messages on from the process cycle realtime
    // scheduling one step below the cycle's own, when the client runs realtime: under load an
    // ordinary thread can wait for a processor for longer than a period, and a message it
    // holds past the next cycle leaves a period late. Does nothing while the client is not
    // realtime; a refusal is reported on standard output.
    void runAsInputThread(pthread_t thread, const char* what);
    // Moves the deliveries of every input port from the delivery thread to one thread of the
    // program: a cycle that took a message then raises inputArrived, and that thread calls
    // deliverTaken when woken. False when another thread holds them; release hands them back.
    bool takeDeliveries();
    void releaseDeliveries();
    // On the thread that took the deliveries: hands what the inputs took to their owners.
    // Takes no lock and, for messages of a JACK port's size, allocates nothing.
    void deliverTaken();
    // Raised by the cycle for the thread that took the deliveries; it lasts as long as the
    // process, so a cycle may raise it at any time.
    ofWakeSignal& inputArrived() { return arrivedForTaker; }

    // For tests: called by the process cycle with each port it took from the table, before it
    // uses it, so that a test can hold a cycle open while the port closes. Null: nothing is
    // called (the program never sets one).
    using CycleProbe = void (*)(const ofxMidiJackPort* port);
    static void probeCycles(CycleProbe probe);
    // For tests: what closes the client at exit in place of jack_client_close, so that a test
    // can make the close hang as libjack's can. Null: jack_client_close.
    using ClientClose = int (*)(jack_client_t* client);
    static void closeClientWith(ClientClose close);

private:
    ofxMidiJack();
    ~ofxMidiJack() = delete;

    static int process(jack_nframes_t frames, void* self);
    static void serverGone(jack_status_t code, const char* reason, void* self);
    static void closeAtExit();

    bool ownedHere() const;
    // Opens the client on first use, without ports and not activated: enough for the
    // listings. False while there is none.
    bool openClientLocked();
    // Registers the ports and activates the client, once, for the first port opened; false
    // while there is no client.
    bool activateLocked();
    // Ends the client after the server went away, or when it cannot start; the process cycle
    // no longer runs.
    void closeClientLocked();
    // Ends the client at exit: the process cycle stops at once, and the close itself gets a
    // bounded time. libjack's close cancels the client's notification thread, and one cancelled
    // while it holds a lock of libjack leaves it held, so that the close then waits for ever; the
    // process then ends without it, and the server drops the client as it drops one that died.
    void closeClientAtExitLocked();
    ofxMidiJackPort* openPort(const std::string& other, bool input, Deliver deliver, void* context);
    // Waits (bounded) until the server has put the port's connection, or its disconnection,
    // in force.
    void waitForConnection(jack_port_t* handle, bool connected);
    // Waits until a process cycle that begins after this call has ended, or the client is
    // closed; false when no cycle ran in time.
    bool waitForCycle();
    // Waits until the callback has taken every queued message of the output ports among these
    // and written them in a cycle that has passed.
    void waitUntilSent(const std::vector<ofxMidiJackPort*>& outputs);
    // Waits until no pass of the thread that took the deliveries that began before this call
    // is still going on.
    void waitForTakerPass();
    void deliveryLoop();
    void deliverLocked();
    // Hands what one input took to its owner, each message's bytes in `bytes`.
    void deliverFrom(ofxMidiJackPort* port, std::vector<unsigned char>& bytes);
    // Delivers what the inputs took and gathers the reports due; nextReportMs: when the next
    // one falls due (-1: none waits).
    std::vector<std::string> serviceLocked(int64_t& nextReportMs);
    // The line that reports the loss of the server.
    std::string goneReport() const;

    const pid_t owner;
    std::mutex mutex;
    jack_client_t* client = nullptr;
    bool triedToConnect = false;
    bool closedForGood = false;
    bool goneReported = false;
    // Set as the client opens, before any port is: the thread that took the deliveries reads it
    // without `mutex`.
    double sampleRate = 48000;
    std::string clientPrefix;
    std::vector<ofxMidiJackPort*> ports;
    // Ports that a cycle may still have held when JACK stopped running cycles: never freed.
    std::vector<ofxMidiJackPort*> stranded;
    // Per slot: a port object holds it, from opening until closing has ended.
    std::array<bool, 2 * portsEach> slotTaken{};

    // Shared with the process callback and the shutdown callback. cycleClient is set before
    // the client is activated and never changes; goneReason is written before gone is set.
    jack_client_t* cycleClient = nullptr;
    // Slots 0..portsEach-1 are outputs, the rest inputs; the handles are set before the
    // client is activated and never change.
    std::array<jack_port_t*, 2 * portsEach> handles{};
    std::array<std::atomic<ofxMidiJackPort*>, 2 * portsEach> cyclePorts{};
    std::atomic<uint64_t> cycles{0};
    // From activation until the client closes: process cycles run.
    std::atomic<bool> running{false};
    std::atomic<bool> gone{false};
    char goneReason[256] = {};
    std::atomic<bool> stopping{false};
    ofWakeSignal wake;
    // A thread took the deliveries; written under `mutex`, read by the callback.
    std::atomic<bool> taken{false};
    ofWakeSignal arrivedForTaker;
    // Passes of the thread that took the deliveries: odd while one goes on.
    std::atomic<uint64_t> takerPasses{0};
    // The thread that took the deliveries only: room for one message's bytes.
    std::vector<unsigned char> takerBytes;
    std::thread delivery;
};
