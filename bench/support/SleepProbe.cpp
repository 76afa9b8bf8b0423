/*
 * A background thread sleeps until deadlines 1 to 5 ms ahead, in turn, and records how late it
 * wakes. stop clears the flag and joins the thread, after which print and p99Ms read the record.
 */
#include "SleepProbe.h"

#include <algorithm>
#include <chrono>
#include <cmath>

SleepProbe::SleepProbe() {
    prober = std::thread([this] {
        using Clock = std::chrono::steady_clock;
        for (int i = 0; running; ++i) {
            // i % 5 cycles the deadline through 1, 2, 3, 4 and 5 ms.
            Clock::time_point due = Clock::now() + std::chrono::milliseconds(1 + i % 5);
            std::this_thread::sleep_until(due);
            lateMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
        }
    });
}

SleepProbe::~SleepProbe() {
    stop();
}

void SleepProbe::stop() {
    running = false;
    // The joinable check makes a second stop, such as the destructor's after an explicit one, do
    // nothing.
    if (prober.joinable())
        prober.join();
}

void SleepProbe::print(std::FILE* out, const char* title) const {
    if (lateMs.empty()) {
        std::fprintf(out, "%s sleep_until: no wake-up\n", title);
        return;
    }
    std::vector<double> sorted = lateMs;
    std::sort(sorted.begin(), sorted.end());
    size_t n = sorted.size();
    // With an even count, n / 2 is the upper of the two middle values.
    std::fprintf(out, "%s sleep_until %zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", title, n,
                 sorted[n / 2], p99Ms(), sorted.back());
}

double SleepProbe::p99Ms() const {
    if (lateMs.empty())
        return 0;
    std::vector<double> sorted = lateMs;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: 200 wake-ups give ceil(198) = 198, which is index 197.
    return sorted[static_cast<size_t>(std::ceil(0.99 * sorted.size())) - 1];
}
