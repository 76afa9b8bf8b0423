#pragma once

#include <string>
#include <sys/types.h>

// Running the real program in a benchmark: its picture, its process and its window.

// Ten shapes of four nested levels of brightness on black: each of the four thresholds of
// the analysis finds ten outlines, one level of every shape, so the picture makes 40
// melodies of different sizes.
void writeFortyMelodiesPicture(const std::string& path);
constexpr int fortyMelodies = 40;
// 200 filled circles of random colours on a dark 1920 x 1080 ground, the same every time;
// with copies of its melodies a program plays 200.
void writeManyShapesPicture(const std::string& path);
// Starts the program in folder (in the network namespace netns, when one is named), its
// output in folder/te.log.
pid_t startProgram(const std::string& program, const std::string& folder,
                   const std::string& netns = "");
// Ends it with SIGTERM (SIGKILL after 20 s) and reaps it.
void endProgram(pid_t pid);
// The program's window on this display, found by its process id; empty after 30 s.
std::string programWindow(pid_t pid);
// Prints why on standard error, ends the program (pid > 0) and shows its output; returns 1.
int failRun(const std::string& why, const std::string& folder, pid_t pid);
// What a command printed on standard output.
std::string commandOutput(const std::string& command);
