#pragma once

#include <functional>
#include <string>
#include <vector>

// A drawing case that checks itself: it draws on a cleared frame and gives one line for each
// thing that went wrong.
struct CheckedCase {
    const char* name;
    std::function<std::vector<std::string>()> run;
};

// Runs the cases in one frame of a window width x height pixels (expectWindowCases) and expects
// each of them to have run without a failure.
void expectCasesPass(const std::vector<CheckedCase>& cases, int width, int height);
