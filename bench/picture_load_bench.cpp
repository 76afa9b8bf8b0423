// The main thread's longest gap between frames while a 4000 x 3000 photograph loads through the
// picker's road (`loadImage`), the timing threads running. Each run is a child process with its
// own window (one window loop a process): it starts on a small picture, loads the photograph
// at its thirtieth frame and ends ten seconds after the new melodies are in. For each run and
// as the median of the runs: the longest gap between two frames drawn from the start of the
// load until the first frame after the new melodies came, the longest gap between the frames
// before the load, and how long the load took. Then the longest gap between the frames of the
// ten seconds after the new melodies came, as a multiple of the median gap between the frames
// before the load: aim at most 4, in the median of the runs; exits 1 when missed. Needs a
// display: run it under tools/with-testbench.sh from the build folder, as
// "bench/picture_load_bench [runs]".
#include "app/testApp.h"
#include "platform/ofAppRunner.h"
#include "support/BigPhoto.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int loadAtFrame = 30;
constexpr std::chrono::seconds watchedAfterLoad(10);
constexpr int photoWidth = 4000;
constexpr double afterLoadAim = 4;

double msSince(Clock::time_point start, Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - start).count();
}

class GapProbe : public testApp {
public:
    GapProbe() : testApp("") {}

    void update() override {
        Clock::time_point start = Clock::now();
        testApp::update();
        if (++updates == loadAtFrame) {
            loadStart = Clock::now();
            loadImage("photo.jpg", true);
        }
        if (updates >= loadAtFrame && loadEnd == Clock::time_point() && !loading &&
            analyzer.width == photoWidth)
            loadEnd = Clock::now();
        if (updates >= loadAtFrame && framesAfter < 2)
            longestUpdate = std::max(longestUpdate, msSince(start, Clock::now()));
        if (loadEnd != Clock::time_point() && ++framesAfter > 1 &&
            Clock::now() - loadEnd >= watchedAfterLoad)
            ofExit(0);
    }

    void draw() override {
        Clock::time_point start = Clock::now();
        testApp::draw();
        glFinish();
        drawn.push_back(Clock::now());
        drawings.push_back(msSince(start, drawn.back()));
        if (updates >= loadAtFrame && framesAfter < 2)
            longestDraw = std::max(longestDraw, msSince(start, drawn.back()));
    }

    void exit() override {
        testApp::exit();
        // The first frames wait for the window to show; they are left out.
        double before = 0, during = 0;
        for (size_t i = 3; i < drawn.size(); ++i) {
            double gap = msSince(drawn[i - 1], drawn[i]);
            if (drawn[i] < loadStart)
                before = std::max(before, gap);
            else if (drawn[i - 1] <= loadEnd)
                during = std::max(during, gap);
        }
        std::printf("gap during load %.0f ms, before %.0f ms, load %.0f ms, update %.0f ms, draw "
                    "%.0f ms\n",
                    during, before, msSince(loadStart, loadEnd), longestUpdate, longestDraw);
        printAfterLoad();
        std::fflush(stdout);
    }

    // The median gap between the frames before the load; the longest gap between the frames
    // from the first one after the new melodies came until the end, and the longest drawing of
    // those frames.
    void printAfterLoad() {
        std::vector<double> beforeGaps;
        double after = 0, afterDrawing = 0;
        for (size_t i = 3; i < drawn.size(); ++i) {
            double gap = msSince(drawn[i - 1], drawn[i]);
            if (drawn[i] < loadStart) {
                beforeGaps.push_back(gap);
            } else if (drawn[i - 1] > loadEnd) {
                after = std::max(after, gap);
                afterDrawing = std::max(afterDrawing, drawings[i]);
            }
        }
        std::sort(beforeGaps.begin(), beforeGaps.end());
        double medianBefore = beforeGaps.empty() ? 0 : beforeGaps[beforeGaps.size() / 2];
        std::printf("after the load: longest gap %.0f ms over %.1f s, median frame before %.0f "
                    "ms, longest drawing %.0f ms\n",
                    after, msSince(loadEnd, drawn.back()) / 1000, medianBefore, afterDrawing);
    }

    int updates = 0;
    int framesAfter = 0;
    Clock::time_point loadStart, loadEnd;
    // The longest frame update and drawing from the start of the load until the first frame
    // after it.
    double longestUpdate = 0, longestDraw = 0;
    std::vector<Clock::time_point> drawn;
    // How long each of those frames took to draw, in ms.
    std::vector<double> drawings;
};

struct RunResult {
    double during = -1, before = -1, load = -1, update = -1, draw = -1;
    double afterGap = -1, afterSeconds = -1, medianFrame = -1, afterDrawing = -1;
};

RunResult runOnce(const std::string& folder) {
    ChildResult r = runInChild(
        [&] {
            if (chdir(folder.c_str()) != 0)
                endChild(9);
            ofAppGlutWindow window;
            ofSetupOpenGL(&window, 1024, 768, OF_WINDOW);
            ofRunApp(new GapProbe());
        },
        120000);
    RunResult result;
    size_t at = r.output.find("gap during load ");
    if (at == std::string::npos ||
        std::sscanf(
            r.output.c_str() + at,
            "gap during load %lf ms, before %lf ms, load %lf ms, update %lf ms, draw %lf ms",
            &result.during, &result.before, &result.load, &result.update, &result.draw) != 5)
        std::printf("run failed:\n%s\n", r.output.c_str());
    at = r.output.find("after the load: ");
    if (at != std::string::npos)
        std::sscanf(r.output.c_str() + at,
                    "after the load: longest gap %lf ms over %lf s, median frame before %lf ms, "
                    "longest drawing %lf ms",
                    &result.afterGap, &result.afterSeconds, &result.medianFrame,
                    &result.afterDrawing);
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string folder = makeTempFolder("image=shapes.png\nmidiout=none\n");
    writeShapesPicture(folder + "/shapes.png");
    writeBigPhoto(folder + "/photo.jpg");
    std::vector<double> during, before, load, afterRatio;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        RunResult r = runOnce(folder);
        // A failed run has no figures: it is counted, never taken into the medians.
        if (r.during < 0) {
            std::printf("run %d failed\n", i + 1);
            ++failed;
            continue;
        }
        std::printf("run %d: longest gap during the load %.0f ms (before it %.0f ms), load %.0f "
                    "ms; longest update %.0f ms, drawing %.0f ms\n",
                    i + 1, r.during, r.before, r.load, r.update, r.draw);
        during.push_back(r.during);
        before.push_back(r.before);
        load.push_back(r.load);
        if (r.afterGap >= 0 && r.medianFrame > 0) {
            afterRatio.push_back(r.afterGap / r.medianFrame);
            std::printf("run %d: longest gap in the %.1f s after the load %.0f ms, %.1f x the "
                        "median frame before it (%.0f ms); longest drawing %.0f ms\n",
                        i + 1, r.afterSeconds, r.afterGap, afterRatio.back(), r.medianFrame,
                        r.afterDrawing);
        }
    }
    std::printf("median of %zu: longest gap during the load %.0f ms (before it %.0f ms), load %.0f "
                "ms\n",
                during.size(), median(during), median(before), median(load));
    std::printf("runs failed: %d of %d\n", failed, runs);
    bool afterMet = !afterRatio.empty() && afterRatio.size() == during.size() &&
                    median(afterRatio) <= afterLoadAim;
    std::printf("median of %zu: longest gap after the load %.1f x the median frame before it "
                "(aim at most %.0f x)%s\n",
                afterRatio.size(), afterRatio.empty() ? 0.0 : median(afterRatio), afterLoadAim,
                afterMet ? "" : ": MISSED");
    std::string clean = "rm -rf '" + folder + "'";
    return std::system(clean.c_str()) == 0 && failed == 0 && afterMet ? 0 : 1;
}
