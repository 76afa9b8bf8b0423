/*
 * Drives a running program the way a peer would: it sends key strokes to the program's window
 * through xdotool, builds OSC bundles of int arguments, and polls a NoteOnReceiver until a
 * melody's track switch shows up. It also summarises a list of timings as its min, median, p90,
 * p99 and max. The functions share no state, and awaitSwitch is the only one that waits.
 */
#include "PeerKeys.h"

#include <osc/OscOutboundPacketStream.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

bool playAllMelodies(const std::string& window, int melodies) {
    std::string keys;
    for (int i = 0; i < melodies; ++i)
        keys += " T p Down";
    // The empty check runs first, so no command is started without a window. Success needs xdotool
    // to exit with 0. With 2 melodies the keys read " T p Down T p Down", 25 ms apart.
    return !window.empty() &&
           std::system(("xdotool key --window " + window + " --delay 25" + keys + " 2>/dev/null")
                           .c_str()) == 0;
}

std::string oscIntBundle(const char* address, const std::vector<int>& args) {
    // 64 bytes cover the address and the bundle and message headers, and each argument gets 8 more
    // for its 4-byte value and its type tag.
    std::vector<char> buffer(64 + 8 * args.size());
    osc::OutboundPacketStream packet(buffer.data(), buffer.size());
    packet << osc::BeginBundleImmediate << osc::BeginMessage(address);
    for (int arg : args)
        packet << static_cast<osc::int32>(arg);
    packet << osc::EndMessage << osc::EndBundle;
    // Building the string from a pointer and a length keeps any zero bytes of the packet.
    return std::string(packet.Data(), packet.Size());
}

int64_t awaitSwitch(NoteOnReceiver& receiver, size_t from, int melody, bool on, int timeoutMs) {
    // The loop polls every 5 ms, timeoutMs/5 + 1 times. The returned time is the receiver's own
    // arrival time, so the polling step does not delay it.
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
        std::vector<TrackArrival> tracks = receiver.tracks();
        for (size_t i = from; i < tracks.size(); ++i)
            if (tracks[i].melody == melody && tracks[i].on == on)
                return tracks[i].atNs;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    // Nearest rank: p times (n - 1), rounded. With 11 values, p 0.5 gives index 5 (the middle) and
    // p 0.9 gives index 9.
    return values[std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5))];
}

void printSpread(const char* what, const std::vector<double>& values) {
    // The values must not be empty, since min_element and max_element are dereferenced.
    std::printf("%-40s min %6.2f  median %6.2f  p90 %6.2f  p99 %6.2f  max %6.2f\n", what,
                *std::min_element(values.begin(), values.end()), percentile(values, 0.5),
                percentile(values, 0.9), percentile(values, 0.99),
                *std::max_element(values.begin(), values.end()));
}
