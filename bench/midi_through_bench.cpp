// MIDI through of the whole program: the real executable runs in its window (under
// tools/with-testbench.sh) on a picture of 40 shapes, all 40 melodies playing to MIDI and OSC
// (the drum player running beside them), its MIDI input and output connected to JACK ports of
// this benchmark. Note-ons, each followed by a note-on of velocity 0, are sent from a JACK
// output port into the program's input; the through notes of the selected melody (sent to MIDI
// and OSC) are stamped as they reach the benchmark's JACK input port and its OSC port. Reports
// the median, p99 and largest delay from the send to the arrival, for the MIDI note-on, the
// MIDI note-off that the velocity 0 becomes and the OSC "/te/note/on", beside the JACK period,
// which bounds the MIDI delays from below: a message waits for the next cycle of the sending
// client and again for the cycle of the program's output client. As the floor, a bare
// pass-through in this process (a JACK input client whose callback sends each message at once
// on an output client of its own) gets the same note-ons meanwhile and is measured alike.
// Aim: the MIDI note-on's and note-off's p99 within 1 ms of the floor's. Exits with status 1
// when it is missed.
//
//   midi_through_bench <te executable> [notes, 500]

#include "support/Aims.h"
#include "support/BenchProgram.h"
#include "support/JackNoteStamper.h"
#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int melodyCount = 40;
// Through notes use pitches below any melody's (the melodies play from "lowest" up).
constexpr int throughPitches = 24;
constexpr int lowestMelodyPitch = 36;
constexpr int64_t maxDelayNs = 500 * 1000000LL;

struct Delays {
    std::vector<double> ms;
    int lost = 0;

    void print(const char* what, double periodMs) const {
        if (ms.empty()) {
            std::printf("  %-22s none arrived (%d lost)\n", what, lost);
            return;
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double q) { return sorted[size_t(q * double(sorted.size() - 1) + 0.5)]; };
        std::printf("  %-22s n=%zu lost=%d  median %.2f ms  p99 %.2f ms  max %.2f ms  "
                    "(p99 - period %.2f ms)\n",
                    what, sorted.size(), lost, at(0.5), at(0.99), sorted.back(),
                    at(0.99) - periodMs);
    }
    double p99() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 1e9 : sorted[size_t(0.99 * double(sorted.size() - 1) + 0.5)];
    }
};

// The first number a command prints; 0 when there is none.
double firstNumber(const std::string& command) {
    std::string text = commandOutput(command);
    size_t digit = text.find_first_of("0123456789");
    return digit == std::string::npos ? 0 : std::atof(text.c_str() + digit);
}

std::set<int> melodiesHeard(const std::vector<NoteOnArrival>& arrivals) {
    std::set<int> heard;
    for (const NoteOnArrival& a : arrivals)
        heard.insert(a.melody);
    return heard;
}

// Each sent message matched with the first unmatched arrival of the same status and pitch, and
// with a velocity of 0 or not as sounding says.
Delays match(const std::vector<std::pair<int64_t, int>>& sent, int status, bool sounding,
             const std::vector<StampedMidi>& arrivals) {
    std::map<int, std::deque<int64_t>> waiting;
    for (const StampedMidi& m : arrivals)
        if (m.bytes.size() >= 3 && (m.bytes[0] & 0xF0) == status && m.bytes[1] < throughPitches &&
            (m.bytes[2] > 0) == sounding)
            waiting[m.bytes[1]].push_back(m.atNs);
    Delays d;
    for (const auto& [at, pitch] : sent) {
        std::deque<int64_t>& queue = waiting[pitch];
        while (!queue.empty() && queue.front() < at)
            queue.pop_front();
        // Later than the next send of the same pitch: this one never arrived.
        if (queue.empty() || queue.front() - at > maxDelayNs) {
            ++d.lost;
            continue;
        }
        d.ms.push_back(double(queue.front() - at) / 1e6);
        queue.pop_front();
    }
    return d;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <te executable> [notes]\n", argv[0]);
        return 2;
    }
    char program[4096];
    if (!realpath(argv[1], program)) {
        std::fprintf(stderr, "no program at %s\n", argv[1]);
        return 2;
    }
    int notes = argc > 2 ? std::max(10, std::atoi(argv[2])) : 500;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no display: run under tools/with-testbench.sh\n");
        return 2;
    }
    double frames = firstNumber("jack_bufsize 2>/dev/null");
    double rate = firstNumber("jack_samplerate 2>/dev/null");
    double periodMs = rate > 0 ? 1000 * frames / rate : 0;

    std::string client = "thru" + std::to_string(getpid());
    JackNoteStamper heard(client + "-heard");
    JackTestClient keys(client + "-keys", "out", false);
    if (!keys.isOpen()) {
        std::fprintf(stderr, "cannot open the sending port: %s\n", keys.problem().c_str());
        return 1;
    }
    if (!heard.isOpen())
        return 1;
    // Declared in this order so that the input, which writes to the output's ring, closes first.
    JackNoteStamper floorHeard(client + "-floor-heard");
    JackTestClient floorOut(client + "-floor-out", "out", false);
    JackTestClient floorIn(client + "-floor-in", "in", true, {false, &floorOut});
    if (!floorOut.connect(floorHeard.name()) || !floorIn.connect(client + "-keys:out")) {
        std::fprintf(stderr, "cannot open the floor's ports: %s%s\n", floorOut.problem().c_str(),
                     floorIn.problem().c_str());
        return 1;
    }
    // Only this thread sends, so the ring has one producer.
    auto send = [&](std::vector<unsigned char> bytes) {
        int64_t at = steadyNowNs();
        keys.ring.write(bytes.data(), bytes.size());
        return at;
    };

    NoteOnReceiver osc;
    char folderName[] = "/tmp/te-through-bench-XXXXXX";
    if (!mkdtemp(folderName))
        return 1;
    std::string folder = folderName;
    writeFortyMelodiesPicture(folder + "/shapes.png");
    std::ofstream(folder + "/config.ini")
        << "image=shapes.png\ngenerator=gravity\nbpm=60\ntick=100\navar=0\npvar=1000\n"
        << "drumkit=35,38,49,52\n"
        << "lowest=" << lowestMelodyPitch << "\nmidiout=" << heard.name() << "\nmidiin=" << client
        << "-keys:out\noscHosts=127.0.0.1:" << osc.port() << "\n";

    std::printf("program %s\nJACK period %.0f frames at %.0f Hz = %.2f ms; %d notes; load "
                "average at start %s\n",
                program, frames, rate, periodMs, notes, loadAverage().c_str());
    pid_t pid = startProgram(program, folder);
    std::string window = programWindow(pid);
    if (window.empty())
        return failRun("the program's window did not show", folder, pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Every melody in turn: to MIDI and OSC, playing, one drum hit per beat cycle, then the
    // next one. The selected melody at the end is one of them: the through notes go out on its
    // outputs.
    std::string presses;
    for (int i = 0; i < melodyCount; ++i)
        presses += " T T p Prior Down";
    if (std::system(("xdotool key --window " + window + " --delay 25" + presses + " 2>/dev/null")
                        .c_str()) != 0)
        return failRun("xdotool failed", folder, pid);
    std::vector<NoteOnArrival> played;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         melodiesHeard(played).size() < melodyCount && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<NoteOnArrival> more = osc.taken();
        played.insert(played.end(), more.begin(), more.end());
        osc.clear();
    }
    size_t playing = melodiesHeard(played).size();
    if (playing < melodyCount)
        return failRun("only " + std::to_string(playing) + " melodies play", folder, pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    osc.clear();
    heard.taken();
    floorHeard.taken();

    // Sends spread over the JACK cycle: 37 ms apart, not a multiple of the period.
    std::vector<std::pair<int64_t, int>> onsSent, offsSent;
    for (int i = 0; i < notes; ++i) {
        int pitch = i % throughPitches;
        onsSent.push_back({send({0x90, static_cast<unsigned char>(pitch), 100}), pitch});
        std::this_thread::sleep_for(std::chrono::milliseconds(17));
        offsSent.push_back({send({0x90, static_cast<unsigned char>(pitch), 0}), pitch});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<StampedMidi> arrivals = heard.taken();
    std::vector<StampedMidi> floorArrivals = floorHeard.taken();
    // The floor's input had no room for these in its output's ring.
    if (uint64_t dropped = floorOut.takeDropped())
        std::fprintf(stderr, "the floor dropped %llu messages\n",
                     static_cast<unsigned long long>(dropped));
    std::vector<NoteOnArrival> oscArrivals = osc.taken();
    bool running = waitpid(pid, nullptr, WNOHANG) == 0;
    endProgram(pid);
    if (!running)
        return failRun("the program ended during the run", folder, -1);

    Delays midiOn = match(onsSent, 0x90, true, arrivals);
    Delays midiOff = match(offsSent, 0x80, false, arrivals);
    Delays floorOn = match(onsSent, 0x90, true, floorArrivals);
    Delays floorOff = match(offsSent, 0x90, false, floorArrivals);
    // The through note-ons on OSC are the ones with the fixed duration 0.5; each is matched
    // with the last note-on sent before it (the sends are 37 ms apart).
    Delays oscOn;
    for (const NoteOnArrival& a : oscArrivals) {
        if (a.durationMs != 0.5f)
            continue;
        auto after = std::upper_bound(
            onsSent.begin(), onsSent.end(), a.atNs,
            [](int64_t at, const std::pair<int64_t, int>& sent) { return at < sent.first; });
        if (after != onsSent.begin())
            oscOn.ms.push_back(double(a.atNs - std::prev(after)->first) / 1e6);
    }
    oscOn.lost = static_cast<int>(onsSent.size() - oscOn.ms.size());
    int melodyNotes = 0, drumHits = 0;
    for (const StampedMidi& m : arrivals) {
        bool sounding = m.bytes.size() >= 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0 &&
                        m.bytes[1] >= throughPitches;
        // Drum hits sound on MIDI channel 10.
        bool drum = sounding && (m.bytes[0] & 0x0F) == 9;
        drumHits += drum;
        melodyNotes += sounding && !drum;
    }
    std::printf("melodies playing %zu, their MIDI note-ons meanwhile %d, drum hits %d, load "
                "average at end %s\n",
                playing, melodyNotes, drumHits, loadAverage().c_str());
    midiOn.print("MIDI note-on", periodMs);
    midiOff.print("MIDI note-off (vel 0)", periodMs);
    oscOn.print("OSC /te/note/on", periodMs);
    std::printf("  the floor meanwhile (bare pass-through, two JACK clients):\n");
    floorOn.print("note-on", periodMs);
    floorOff.print("note-on of velocity 0", periodMs);
    Aims aims;
    aims.judge(midiOn.p99() <= floorOn.p99() + 1 && midiOff.p99() <= floorOff.p99() + 1,
               "MIDI p99 within 1 ms of the floor's (note-on %+.2f ms, note-off %+.2f ms)",
               midiOn.p99() - floorOn.p99(), midiOff.p99() - floorOff.p99());
    std::filesystem::remove_all(folder);
    return aims.finish();
}
