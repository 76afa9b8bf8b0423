// The main thread's longest gap between frames while a 4000 x 3000 photograph loads through the
// picker's road (`loadImage`), the timing threads running. Each run is a child process with its
// own window (one window loop a process): it starts on a small picture, loads the photograph
// at its tenth frame and ends ten frames after the new melodies are in. For each run and as
// the median of the runs: the longest gap between two frames drawn from the start of the load
// until the first frame after the new melodies came, the longest gap between the frames before
// the load, and how long the load took. Needs a display: run it under tools/with-testbench.sh
// from the build folder, as "bench/picture_load_bench [runs]".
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

constexpr int loadAtFrame = 10;
constexpr int framesAfterLoad = 10;
constexpr int photoWidth = 4000;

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
        if (loadEnd != Clock::time_point() && ++framesAfter == framesAfterLoad)
            ofExit(0);
    }

    void draw() override {
        Clock::time_point start = Clock::now();
        testApp::draw();
        glFinish();
        drawn.push_back(Clock::now());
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
        std::fflush(stdout);
    }

    int updates = 0;
    int framesAfter = 0;
    Clock::time_point loadStart, loadEnd;
    // The longest frame update and drawing from the start of the load until the first frame
    // after it.
    double longestUpdate = 0, longestDraw = 0;
    std::vector<Clock::time_point> drawn;
};

struct RunResult {
    double during = -1, before = -1, load = -1, update = -1, draw = -1;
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
    std::vector<double> during, before, load;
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
    }
    std::printf("median of %zu: longest gap during the load %.0f ms (before it %.0f ms), load %.0f "
                "ms\n",
                during.size(), median(during), median(before), median(load));
    std::printf("runs failed: %d of %d\n", failed, runs);
    std::string clean = "rm -rf '" + folder + "'";
    return std::system(clean.c_str()) == 0 && failed == 0 ? 0 : 1;
}
