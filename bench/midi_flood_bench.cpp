// A MIDI flood into the program's input (under tools/with-testbench.sh): a JACK port of this
// benchmark sends into the program's JACK input port, which hands its messages to the MIDI
// input thread as the program does, and the dispatch costs a fixed time a message, as a slow
// listener would. The flood is rounds of 200 note-ons (100 pitches on two channels) and their
// note-offs at a steady rate. Each run reports the pitches left sounding once a marker sent
// after the flood has been handed on (the input may drop messages, but none should be a
// note-off that ends a note), the note-ons handed on and how long the dispatch took to catch
// up. The ports' and the queue's drop reports appear between the runs' lines.
// Aim: in every run the marker handed on and no pitch left sounding. Exits with status 1 when it
// is missed.
//
//   midi_flood_bench [runs, 4] [rounds, 60] [messages a second, 20000] [dispatch us, 100]

#include "app/MidiInputThread.h"
#include "platform/ofxMidiIn.h"
#include "support/Aims.h"
#include "support/JackTestSender.h"
#include "support/NoteFlood.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

int argument(int argc, char** argv, int index, int fallback) {
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}
} // namespace

int main(int argc, char** argv) {
    const int runs = argument(argc, argv, 1, 4);
    const int rounds = argument(argc, argv, 2, 60);
    const int rate = argument(argc, argv, 3, 20000);
    const auto cost = std::chrono::microseconds(argument(argc, argv, 4, 100));
    std::printf("%d runs of %d rounds at %d messages a second, dispatch %lld us a message\n", runs,
                rounds, rate, static_cast<long long>(cost.count()));
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        JackTestSender keys("flood" + std::to_string(run));
        ofxMidiIn in("flooded");
        std::vector<std::string> names = in.getPortList();
        auto found = std::find(names.begin(), names.end(), keys.name());
        if (found == names.end() || !in.openPort(static_cast<int>(found - names.begin()))) {
            std::fprintf(stderr, "cannot open the program's input on %s\n", keys.name().c_str());
            return 1;
        }
        SlowNoteListener target(cost);
        MidiInputThread input;
        in.addListener(&input);
        input.start(&target);
        int sent = sendNoteFlood(keys, rounds, rate);
        auto floodEnd = Clock::now();
        keys.send({0x80, floodMarkerPitch, 0});
        bool through = target.waitForMarker(std::chrono::seconds(60));
        double catchUpMs =
            std::chrono::duration<double, std::milli>(Clock::now() - floodEnd).count();
        in.removeListener(&input);
        input.stop();
        std::vector<int> sounding = target.sounding();
        failed += !through || !sounding.empty();
        std::printf("run %d: %s, pitches left sounding %zu, note-ons handed on %d of %d, "
                    "dispatch caught up %.0f ms after the flood\n",
                    run + 1, through ? "marker through" : "marker LOST", sounding.size(),
                    target.noteOns(), sent / 2, catchUpMs);
        std::fflush(stdout);
    }
    Aims aims;
    aims.judge(failed == 0, "no run with a pitch left sounding or the marker lost (%d of %d)",
               failed, runs);
    return aims.finish();
}
