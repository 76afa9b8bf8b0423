#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// One "/te/note/on" as it reached the socket.
struct NoteOnArrival {
    int64_t atNs;       // steady clock, ns
    int melody;         // first argument: the melody id
    float durationMs;   // last argument
    float x = 0, y = 0; // the note's place in the picture, fractions of its width and height
};

// One "/te/track/on" or "/te/track/off": a melody set playing or paused.
struct TrackArrival {
    int64_t atNs; // steady clock, ns
    int melody;
    bool on;
};

// A UDP socket on 127.0.0.1 (a free port) that stamps every "/te/note/on", and every track
// switch (the program sends one the moment a melody is set playing or paused), with the time the
// kernel queued it, so the reader's own wake-up delay never counts; on loopback that is the
// moment the sender sent it. The stamp comes on the real-time clock and is moved onto the
// steady clock with the two clocks' offset read at that message.
//
// Threads: the reader thread fills the lists; taken, tracks, clear and messageCount may be
// called from any other thread. The mutex guards the lists.
class NoteOnReceiver {
public:
    NoteOnReceiver();
    ~NoteOnReceiver();
    NoteOnReceiver(const NoteOnReceiver&) = delete;
    NoteOnReceiver& operator=(const NoteOnReceiver&) = delete;

    int port() const { return boundPort; }
    // The note-ons so far, in arrival order.
    std::vector<NoteOnArrival> taken();
    // The track switches so far, in arrival order.
    std::vector<TrackArrival> tracks();
    void clear();
    // Every OSC message read so far, note-on or not.
    long messageCount() const { return messages.load(); }

private:
    void run();

    int fd = -1;
    int boundPort = 0;
    std::atomic<bool> stop{false};
    std::atomic<long> messages{0};
    std::mutex mutex;
    std::vector<NoteOnArrival> arrivals;
    std::vector<TrackArrival> switches;
    std::thread reader;
};

// Now on the steady clock, ns.
int64_t steadyNowNs();
