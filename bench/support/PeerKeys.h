#pragma once

#include "NoteOnReceiver.h"

#include <string>
#include <vector>

// What a peer's keys to a running program need: the program's melodies set playing, the
// messages a peer sends and the track switch that shows a key took effect.

// Every melody of the window in turn to OSC and playing ("T p Down" each). The keys are sent
// to the window itself, which need not have the focus.
bool playAllMelodies(const std::string& window, int melodies);
// An OSC message of int arguments in a bundle, as the program's own senders send it.
std::string oscIntBundle(const char* address, const std::vector<int>& args);
// The time of the melody's first switch to on (or off) after the first `from` switches; -1
// when none came within timeoutMs.
int64_t awaitSwitch(NoteOnReceiver& receiver, size_t from, int melody, bool on, int timeoutMs);
// The value at fraction p of the sorted values (nearest rank).
double percentile(std::vector<double> values, double p);
// One line: what, then min, median, p90, p99 and max of the values.
void printSpread(const char* what, const std::vector<double>& values);
