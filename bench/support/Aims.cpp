/*
 * Counts judged and missed aims and flushes each verdict as soon as it is printed; finish then
 * prints the tally and returns 1 when any aim was missed.
 */
#include "Aims.h"

#include <cstdarg>

bool Aims::judge(bool met, const char* what, ...) {
    ++judged;
    missedCount += !met;
    std::fprintf(out, "  aim %s: ", met ? "met" : "MISSED");
    va_list args;
    va_start(args, what);
    std::vfprintf(out, what, args);
    va_end(args);
    std::fprintf(out, "\n");
    std::fflush(out);
    return met;
}

int Aims::finish() {
    std::fprintf(out, "aims met: %d of %d\n", judged - missedCount, judged);
    std::fflush(out);
    return exitStatus();
}
