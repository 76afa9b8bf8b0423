// A MIDI flood through the whole program while it is busy: the real executable runs in its
// window (under tools/with-testbench.sh) with 80 melodies playing (the 40 of a picture of 40
// shapes and a copy of each, restored from a melodies file at start), its MIDI input and output
// connected to JACK ports of this benchmark. A JACK port of the benchmark floods the input each
// period with note-on/note-off pairs and controllers (the period's note-ons, its controllers,
// then its note-offs), which the program plays through to its JACK output; in some rows a
// photograph is loaded a second into the flood (by a controller mapped to the command that loads
// it, sent among the flood), so that the input waits in the command queue until the melodies are
// made and then runs in one frame. Each row starts the program afresh, floods for some seconds (and
// on until the photograph is in), waits until the through notes have stopped and ends the program
// (its exit ends the melodies' notes), then counts the notes left on among all the program sent to
// the benchmark's JACK input: the flood's (pitches below 64, through the selected melody's channel)
// and the melodies' own (64 and above). The drops the program reported are summed beside them.
//
// Aim: no note left on in any row; the benchmark exits with status 1 when a row leaves one.
//
//   midi_output_flood_bench <te executable> [flood seconds, 6]

#include "engine/Analyzer.h"
#include "engine/Melody.h"
#include "platform/ofImage.h"
#include "platform/ofxIniSettings.h"
#include "support/BenchProgram.h"
#include "support/BigPhoto.h"
#include "support/HeardNotes.h"
#include "support/JackTestClient.h"
#include "support/JackTestPort.h"
#include "support/MachineLoad.h"
#include "support/NoteOnReceiver.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The melodies play from this pitch up; the flood plays the pitches below it.
constexpr int lowestMelodyPitch = 64;
constexpr unsigned char floodControl = 74;
// Controllers whose commands load the photographs.
constexpr int loadControls[][2] = {{12, 20}, {64, 21}};
// Every melody but the last plays to MIDI and OSC (where the benchmark sees them play); the
// last, the one selected at the end of the restore, plays to MIDI alone on a channel of its
// own, so that the flood's through notes go to MIDI alone.
constexpr int throughChannel = 16;

struct Row {
    int pairs;      // note-on/note-off pairs a period
    int controls;   // controllers a period
    int megapixels; // the photograph loaded during the flood; 0: none
};

const Row rows[] = {{40, 40, 12}, {40, 40, 0}, {5, 5, 64}, {2, 0, 64}};

struct Outcome {
    bool ran = false;
    std::string problem;
    double rate = 0;
    double loadSeconds = 0;
    int floodLeftOn = 0;
    int melodiesLeftOn = 0;
    uint64_t outputDrops = 0, inputDrops = 0, commandDrops = 0;
};

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's output without a line for each controller passed through.
std::string withoutThroughLines(const std::string& log) {
    std::istringstream lines(log);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 10, "CC through") != 0)
            kept += line + "\n";
    return kept;
}

std::string photoName(int megapixels) {
    return "photo" + std::to_string(megapixels) + ".jpg";
}

// The photographs: 12 MP as a camera's 4000 x 3000, and that one scaled up to 64 MP (9216 x
// 6912), as a larger sensor sees the same scene. Its grain is scaled up with it: with fresh
// grain in every one of 64 million pixels the analysis alone takes minutes.
void writePhotos(const std::string& folder) {
    std::string twelve = folder + "/" + photoName(12);
    writeBigPhoto(twelve, 4000, 3000);
    cv::Mat scaled;
    cv::resize(cv::imread(twelve), scaled, cv::Size(9216, 6912), 0, 0, cv::INTER_LINEAR);
    cv::imwrite(folder + "/" + photoName(64), scaled);
}

// The melodies file: each melody of the picture playing, then a copy of each.
bool writeMelodies(const std::string& folder) {
    ofxIniSettings settings;
    ofImage picture;
    if (!settings.load(folder + "/config.ini") || !picture.loadImage(folder + "/shapes.png"))
        return false;
    Analyzer analyzer;
    analyzer.init(settings);
    if (analyzer.analyze(picture) != fortyMelodies)
        return false;
    std::vector<int> ids;
    for (const Melody* m : analyzer.melodies)
        ids.push_back(m->id);
    std::ofstream file(folder + "/melodies.txt");
    auto line = [&](const std::string& id, int index, bool last) {
        file << id << "=?ch=" << (last ? throughChannel : 1 + index % (throughChannel - 1))
             << ";dest=" << (last ? "MIDI" : "MIDI+OSC") << ";playing=1;\n";
    };
    for (size_t i = 0; i < ids.size(); ++i)
        line(std::to_string(ids[i]), static_cast<int>(i), false);
    for (size_t i = 0; i < ids.size(); ++i)
        line(std::to_string(analyzer.shapeCount + static_cast<int>(i)) + "," +
                 std::to_string(ids[i]),
             static_cast<int>(i + ids.size()), i + 1 == ids.size());
    return static_cast<bool>(file);
}

// The controller that loads the photograph of megapixels.
int loadControl(int megapixels) {
    for (const auto& [size, control] : loadControls)
        if (size == megapixels)
            return control;
    return -1;
}

// Sends one period's worth of the flood into the program's input each period of the sender's
// client, no more after a late step: its note-ons, its controllers, then the note-offs of those
// notes. Counts the messages sent.
class Flood {
public:
    Flood(JackTestClient& keys, const Row& row) : keys(keys), row(row) {
        thread = std::thread([this] { run(); });
    }
    ~Flood() { stop(); }
    void stop() {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    // Sends a controller among the next period's messages.
    void sendControl(int control) { extraControl = control; }
    long sent() const { return messages.load(); }
    double seconds() const { return std::chrono::duration<double>(ended - began).count(); }

private:
    void run() {
        began = Clock::now();
        uint64_t cycle = keys.cycleCount();
        int first = 0;
        while (running) {
            std::this_thread::sleep_for(1ms);
            uint64_t now = keys.cycleCount();
            if (now == cycle)
                continue;
            cycle = now;
            if (int control = extraControl.exchange(-1); control >= 0)
                write(0xB0, static_cast<unsigned char>(control), 127);
            for (int i = 0; i < row.pairs; ++i)
                write(0x90, pitchOf(first + i), 100);
            for (int i = 0; i < row.controls; ++i)
                write(0xB0, floodControl, static_cast<unsigned char>(i));
            for (int i = 0; i < row.pairs; ++i)
                write(0x80, pitchOf(first + i), 0);
            first += row.pairs;
        }
        ended = Clock::now();
    }
    static unsigned char pitchOf(int note) {
        return static_cast<unsigned char>(note % lowestMelodyPitch);
    }
    void write(unsigned char status, unsigned char data1, unsigned char data2) {
        const unsigned char message[] = {status, data1, data2};
        if (keys.ring.write(message, sizeof message))
            ++messages;
    }

    JackTestClient& keys;
    const Row row;
    std::atomic<bool> running{true};
    std::atomic<long> messages{0};
    std::atomic<int> extraControl{-1};
    Clock::time_point began, ended;
    std::thread thread;
};

bool isFloodNote(const MidiBytes& m) {
    int kind = m.size() == 3 ? m[0] & 0xF0 : 0;
    return (kind == 0x80 || kind == 0x90) && m[1] < lowestMelodyPitch;
}

// Waits until the program has sent no through note for two seconds (at most a minute).
void waitForQuiet(JackTestPort& heard, std::vector<MidiBytes>& all) {
    auto quietSince = Clock::now();
    for (auto until = Clock::now() + 60s; Clock::now() < until;) {
        std::this_thread::sleep_for(200ms);
        std::vector<MidiBytes> more = heard.received();
        if (std::any_of(more.begin(), more.end(), isFloodNote))
            quietSince = Clock::now();
        all.insert(all.end(), more.begin(), more.end());
        if (Clock::now() - quietSince > 2s)
            return;
    }
}

int leftOn(const std::vector<MidiBytes>& all, bool flood) {
    std::vector<MidiBytes> part;
    for (const MidiBytes& m : all) {
        int kind = m.size() == 3 ? m[0] & 0xF0 : 0;
        bool note = kind == 0x80 || kind == 0x90;
        // An all-notes-off ends both parts' notes.
        if (!note || isFloodNote(m) == flood)
            part.push_back(m);
    }
    return notesLeftOn(part);
}

// The benchmark's ports and sockets, the same for every row.
struct Ports {
    JackTestClient& keys;
    std::string keysName;
    JackTestPort& heard;
    NoteOnReceiver& osc;
};

Outcome runRow(const std::string& program, const std::string& folder, const Row& row, Ports& ports,
               int floodSeconds) {
    Outcome outcome;
    JackTestPort& heard = ports.heard;
    NoteOnReceiver& osc = ports.osc;
    osc.clear();
    heard.received();
    std::vector<MidiBytes> all;
    pid_t pid = startProgram(program, folder);
    // Ends the program unless it has ended (pid 0).
    auto fail = [&](const std::string& why, pid_t running) {
        if (running > 0)
            endProgram(running);
        outcome.problem = why;
        return outcome;
    };
    // The restore is done once every melody plays: all but one on OSC, the last on its channel.
    std::set<int> playing;
    bool lastPlays = false;
    for (auto until = Clock::now() + 90s;
         (playing.size() + 1 < 2 * fortyMelodies || !lastPlays) && Clock::now() < until;) {
        std::this_thread::sleep_for(200ms);
        for (const NoteOnArrival& a : osc.taken())
            playing.insert(a.melody);
        osc.clear();
        std::vector<MidiBytes> more = heard.received();
        for (const MidiBytes& m : more)
            lastPlays = lastPlays || (m.size() == 3 && m[0] == (0x90 | (throughChannel - 1)) &&
                                      m[2] > 0 && m[1] >= lowestMelodyPitch);
        all.insert(all.end(), more.begin(), more.end());
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            return fail("the program ended at start", 0);
    }
    if (playing.size() + 1 < 2 * fortyMelodies || !lastPlays)
        return fail("only " + std::to_string(playing.size() + lastPlays) + " melodies play", pid);

    Flood flood(ports.keys, row);
    auto floodStart = Clock::now();
    std::this_thread::sleep_for(1s);
    auto loadStart = Clock::now();
    bool loaded = row.megapixels == 0;
    if (!loaded)
        flood.sendControl(loadControl(row.megapixels));
    const std::string loadedLine = "\nimage " + photoName(row.megapixels) + "\n";
    for (auto until = Clock::now() + 180s; Clock::now() < until;) {
        std::this_thread::sleep_for(200ms);
        std::vector<MidiBytes> more = heard.received();
        all.insert(all.end(), more.begin(), more.end());
        if (!loaded && readText(folder + "/te.log").find(loadedLine) != std::string::npos) {
            loaded = true;
            outcome.loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
            // The flood goes on a second after the melodies are made.
            until = std::min(until, Clock::now() + 1s);
        }
        if (loaded && Clock::now() - floodStart >= std::chrono::seconds(floodSeconds))
            break;
    }
    flood.stop();
    outcome.rate = flood.sent() / flood.seconds();
    if (!loaded)
        return fail("the photograph did not load", pid);
    waitForQuiet(heard, all);
    if (waitpid(pid, nullptr, WNOHANG) != 0)
        return fail("the program ended during the flood", 0);
    endProgram(pid);
    // What the program sent as it closed has been written in a cycle that passed.
    std::this_thread::sleep_for(1s);
    std::vector<MidiBytes> more = heard.received();
    all.insert(all.end(), more.begin(), more.end());

    std::string log = readText(folder + "/te.log");
    outcome.ran = true;
    outcome.floodLeftOn = leftOn(all, true);
    outcome.melodiesLeftOn = leftOn(all, false);
    outcome.outputDrops =
        countsSaid(log, "MIDI out " + heard.name() + ": queue full, messages dropped: ");
    outcome.inputDrops =
        countsSaid(log, "MIDI input queue full, messages dropped: ") +
        countsSaid(log, "MIDI in " + ports.keysName + ": queue full, messages dropped: ");
    outcome.commandDrops = countsSaid(log, "command queue full, commands dropped: ");
    return outcome;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <te executable> [flood seconds]\n", argv[0]);
        return 2;
    }
    char program[4096];
    if (!realpath(argv[1], program)) {
        std::fprintf(stderr, "no program at %s\n", argv[1]);
        return 2;
    }
    int floodSeconds = argc > 2 ? std::max(2, std::atoi(argv[2])) : 6;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no display: run under tools/with-testbench.sh\n");
        return 2;
    }
    std::string client = "flood" + std::to_string(getpid());
    JackTestClient keys(client + "-keys", "out", false);
    if (!keys.isOpen()) {
        std::fprintf(stderr, "cannot open the sending port: %s\n", keys.problem().c_str());
        return 1;
    }
    JackTestPort heard("heard");
    NoteOnReceiver osc;
    Ports ports{keys, client + "-keys:out", heard, osc};

    char folderName[] = "/tmp/te-output-flood-bench-XXXXXX";
    if (!mkdtemp(folderName))
        return 1;
    std::string folder = folderName;
    writeFortyMelodiesPicture(folder + "/shapes.png");
    {
        std::ofstream config(folder + "/config.ini");
        config << "image=shapes.png\ngenerator=gravity\nbpm=60\ntick=100\navar=0\npvar=1000\n"
               << "lowest=" << lowestMelodyPitch << "\nmidiout=" << heard.name()
               << "\nmidiin=" << ports.keysName << "\noscHosts=127.0.0.1:" << osc.port()
               << "\nstored=melodies.txt\n";
        for (const auto& [megapixels, control] : loadControls)
            config << "ccmap" << control << "=I " << photoName(megapixels) << "\n";
    }
    if (!writeMelodies(folder)) {
        std::fprintf(stderr, "cannot make the melodies file\n");
        return 1;
    }
    writePhotos(folder);

    std::printf("program %s\n%d melodies playing; each row floods %d s (and on until the "
                "photograph is in); load average at start %s\n",
                program, 2 * fortyMelodies, floodSeconds, loadAverage().c_str());
    std::printf("aim: no note left on in any row\n");
    std::printf("%-22s %9s %8s %7s  %-22s %s\n", "flood per period", "msg/s", "picture", "load s",
                "notes left on", "drops said (out / in / commands)");
    std::fflush(stdout);
    bool met = true;
    for (const Row& row : rows) {
        Outcome o = runRow(program, folder, row, ports, floodSeconds);
        std::string flood = std::to_string(row.pairs) + " pairs" +
                            (row.controls ? " + " + std::to_string(row.controls) + " CC" : "");
        std::string picture = row.megapixels ? std::to_string(row.megapixels) + " MP" : "none";
        if (!o.ran) {
            std::printf("%-22s %9s %8s  not run: %s\n", flood.c_str(), "", picture.c_str(),
                        o.problem.c_str());
            std::printf("program output (its through controllers left out):\n%s\n",
                        withoutThroughLines(readText(folder + "/te.log")).c_str());
            met = false;
            continue;
        }
        std::string left = std::to_string(o.floodLeftOn + o.melodiesLeftOn) + " (" +
                           std::to_string(o.melodiesLeftOn) + " melodies')";
        std::printf("%-22s %9.0f %8s %7.1f  %-22s %llu / %llu / %llu\n", flood.c_str(), o.rate,
                    picture.c_str(), o.loadSeconds, left.c_str(),
                    static_cast<unsigned long long>(o.outputDrops),
                    static_cast<unsigned long long>(o.inputDrops),
                    static_cast<unsigned long long>(o.commandDrops));
        std::fflush(stdout);
        met = met && o.floodLeftOn + o.melodiesLeftOn == 0;
    }
    std::printf("aim: no note left on %s; load average at end %s\n", met ? "met" : "missed",
                loadAverage().c_str());
    std::filesystem::remove_all(folder);
    return met ? 0 : 1;
}
