#include "platform/ofThread.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

// A worker that does not look up for a long while (the contour search of a large photograph):
// a process on its way out waits for it only a bounded time, then lets it go and knows it did.
namespace {
using Clock = std::chrono::steady_clock;

class DeafWorker : public ofThread {
public:
    explicit DeafWorker(int busyMs) : busyMs(busyMs) {}
    ~DeafWorker() override { waitForThread(true); }

private:
    void threadedFunction() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
    }
    int busyMs;
};

TEST(ThreadLetGo, AWorkerThatDoesNotEndInTimeIsLetGo) {
    struct Case {
        const char* name;
        int busyMs;
        bool joined;
    };
    const Case cases[] = {{"ends within the wait", 0, true},
                          {"busy far beyond the wait", 20000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = runInChild(
            [&] {
                auto* worker = new DeafWorker(c.busyMs);
                worker->startThread();
                auto before = Clock::now();
                bool joined = worker->waitForThreadWithin(200);
                auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
                std::printf("joined=%d letGo=%d waitedWell=%d\n", joined, ofThread::anyLetGo(),
                            waited.count() < 10000);
                std::fflush(stdout);
                // A worker let go is not destroyed under itself: the process ends first.
                endChild(0);
            },
            30000);
        ASSERT_TRUE(r.exited) << r.output;
        std::string expected = std::string("joined=") + (c.joined ? "1" : "0") +
                               " letGo=" + (c.joined ? "0" : "1") + " waitedWell=1";
        EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
    }
}
} // namespace
