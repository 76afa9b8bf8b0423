#pragma once

#include <cstdio>

// The aims a benchmark states and whether its run met them. Each is printed as it is judged,
// with the figure it was judged by; the benchmark exits with exitStatus(), 1 when it missed
// any, so that a script running it sees the miss.
class Aims {
public:
    explicit Aims(std::FILE* out = stdout) : out(out) {}

    // Prints "  aim met: <what>" or "  aim MISSED: <what>", what given as to printf; returns
    // met.
    bool judge(bool met, const char* what, ...) __attribute__((format(printf, 3, 4)));
    // Prints how many aims were met and returns exitStatus().
    int finish();

    int missed() const { return missedCount; }
    int exitStatus() const { return missedCount > 0 ? 1 : 0; }

private:
    std::FILE* out;
    int judged = 0;
    int missedCount = 0;
};
