#include "playback/MidiOut.h"
#include "playback/NoteMaster.h"
#include "playback/NotePlayer.h"
#include "support/OscLoopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {
// Producers hand notes over from several threads while the live scheduler plays them and the
// main thread counts them: every note plays exactly once and the list drains.
TEST(NoteSchedulerThreads, NotesFromSeveralProducersEachPlayOnceAndTheListDrains) {
    OscLoopback osc;
    MidiOut midiOut; // no port opened: MIDI sends do nothing

    constexpr int producers = 4, perProducer = 50;
    // Read while the notes play, so no datagram is dropped for want of buffer space.
    std::multiset<int> started, stopped;
    std::thread reader([&] {
        ReceivedOsc message;
        while (stopped.size() < producers * perProducer && osc.receiver.receive(message)) {
            int id = static_cast<int>(message.numbers.at(0));
            (message.address == "/te/note/on" ? started : stopped).insert(id);
        }
    });
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                new NotePlayer({&midiOut, &osc.sender, nullptr, nullptr}, p * perProducer + i, 1,
                               i % 7, i % 5, 60, 100, 0, ofVec3f(0.5f, 0.5f));
                std::this_thread::yield();
            }
        });
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_GE(master.getCount(), 0);
    for (std::thread& t : threads)
        t.join();

    reader.join();
    for (int i = 0; i < 500 && master.getCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(master.getCount(), 0);
    std::multiset<int> all;
    for (int id = 0; id < producers * perProducer; ++id)
        all.insert(id);
    EXPECT_EQ(started, all);
    EXPECT_EQ(stopped, all);
}
} // namespace
