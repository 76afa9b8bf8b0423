// Serial input and stop with a stalled device. A pseudo-terminal stands in for the device;
// another writer fills it until it takes nothing more, and nothing reads it, so it stays full.
// The sender then has a backlog (control bytes, or note-on and note-off in turn with a mask
// table) and:
// - input: the device sends one byte; timed from the write to the serial rule it sets being
//   active (the rules take the byte on the sender's thread);
// - stop: a fresh sender with the same backlog is stopped 100 ms later; timed from the stop to
//   the thread's end.
// Each is given at most 10 s; the first row is the normal case, no stall and no backlog. The
// input reads come every 50 ms and the byte comes at a random moment of that cycle, so an
// input time is 0..50 ms when nothing holds the reader.
// Aim: both within 100 ms whatever the backlog, in every run. Exits with status 1 when it is
// missed.
//
//   serial_stall_bench [runs per row, 5]

#include "engine/Conditions.h"
#include "platform/ofxIniSettings.h"
#include "playback/SerialSender.h"
#include "support/Aims.h"
#include "support/PseudoTerminal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr double capMs = 10000;

struct Row {
    const char* name;
    const char* masks;
    bool stalled;
    int changes;
};

ofxIniSettings settingsOf(const std::string& text) {
    ofxIniSettings settings;
    settings.parse(text);
    return settings;
}

// Control bytes 0, 1, 2, ... without a mask table; note-on and note-off of C in turn with one.
void queueChanges(SerialSender& sender, int count) {
    for (int i = 0; i < count; ++i) {
        if (!sender.hasMasks())
            sender.sendControl((i >> 6) & 3, i & 0x3F);
        else if (i % 2 == 0)
            sender.sendOn(60, 100, 250);
        else
            sender.sendOff(60);
    }
}

// Milliseconds until done holds, or capMs when it does not hold by then.
double msUntil(const std::function<bool()>& done) {
    auto start = Clock::now();
    while (!done()) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (ms >= capMs)
            return capMs;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A sender on a device as the row has it, with the row's backlog.
struct Setup {
    PseudoTerminal device;
    std::ostringstream out;
    SerialSender sender;

    explicit Setup(const Row& row) {
        ofxIniSettings settings =
            settingsOf("com=" + device.devicePath() + "\nserialBits=" + row.masks + "\n");
        sender.init(settings, &out);
        if (!sender.isOpen()) {
            std::fprintf(stderr, "%s", out.str().c_str());
            std::exit(1);
        }
        if (row.stalled)
            device.fill();
        queueChanges(sender, row.changes);
    }

    // Reads the device until the stopped sender has ended, so that one that waits for its
    // device lets go.
    ~Setup() {
        sender.stopThread();
        while (!sender.hasEnded())
            device.receive(1 << 16, 50);
    }
};

double inputMs(const Row& row) {
    // The same moments for every build.
    static std::mt19937 random(1);
    ofxIniSettings rules = settingsOf("rule5=serial 0\n");
    std::ostringstream ruleOut;
    Conditions::init(rules, ruleOut);
    Setup setup(row);
    std::uniform_int_distribution<int> phase(0, int(SerialSender::pollMicros) - 1);
    std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
    setup.device.send({0x01});
    return msUntil([] { return Conditions::isActive(5); });
}

double stopMs(const Row& row) {
    Setup setup(row);
    // The thread is at work on its backlog, not still asleep from before it came.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    setup.sender.stopThread();
    return msUntil([&] { return setup.sender.hasEnded(); });
}

std::string figure(double ms) {
    char text[32];
    if (ms >= capMs)
        std::snprintf(text, sizeof text, ">%.0f", capMs);
    else
        std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

void printRow(const Row& row, std::vector<double> input, std::vector<double> stop) {
    std::sort(input.begin(), input.end());
    std::sort(stop.begin(), stop.end());
    std::printf("%-34s %10s %10s %10s %10s\n", row.name, figure(input[input.size() / 2]).c_str(),
                figure(input.back()).c_str(), figure(stop[stop.size() / 2]).c_str(),
                figure(stop.back()).c_str());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const Row rows[] = {
        {"no stall, no backlog", "", false, 0},
        {"stalled, 20 control bytes", "", true, 20},
        {"stalled, 60 control bytes", "", true, 60},
        {"stalled, 4096 control bytes", "", true, 4096},
        {"stalled, 5000 state changes", "1,2", true, 5000},
    };
    std::printf("%d runs a row; times in ms\n", runs);
    std::printf("%-34s %10s %10s %10s %10s\n", "device", "input med", "input max", "stop med",
                "stop max");
    std::vector<std::pair<const Row*, double>> worst;
    for (const Row& row : rows) {
        std::vector<double> input, stop;
        for (int run = 0; run < runs; ++run) {
            input.push_back(inputMs(row));
            stop.push_back(stopMs(row));
        }
        printRow(row, input, stop);
        worst.push_back({&row, std::max(*std::max_element(input.begin(), input.end()),
                                        *std::max_element(stop.begin(), stop.end()))});
    }
    Aims aims;
    for (const auto& row : worst)
        aims.judge(row.second <= 100, "%s: input and stop within 100 ms (longest %s ms)",
                   row.first->name, figure(row.second).c_str());
    return aims.finish();
}
