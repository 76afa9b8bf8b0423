// Frame time of the program (update plus draw, rendering finished) on the bundled picture and
// on a picture of about 200 shapes, there also with the control panels, the list overlay and
// the staff view shown, and the processor time the running program takes while idle. Beside
// them, in the same run, a trivial frame: the window cleared and one picture drawn over all of
// it, nothing else. Needs a display: run it under tools/with-testbench.sh from the build
// folder, as "bench/frame_bench [data folder] [program]".
// Aims: the 200-melody frame at most 2 x the trivial one; with the panels, the list overlay and
// the staff view, each and all, at most 1.3 x the 200-melody frame; the idle program at most 6 %
// of one core. A run that drew no frame misses its aim. Exits with status 1 when one is missed.
#include "app/testApp.h"
#include "engine/Melody.h"
#include "platform/ofAppRunner.h"
#include "platform/ofGraphics.h"
#include "platform/ofImage.h"
#include "platform/ofKeys.h"
#include "platform/ofxUIPanelList.h"
#include "support/Aims.h"
#include "support/BenchProgram.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Each run's median frame time goes to this file of the run's folder, for the summary.
const char* const medianFile = "median.txt";

// Update and drawing times of every frame drawn, with the rendering finished.
class FrameTimes {
public:
    void startFrame() { start = Clock::now(); }
    void endFrame() {
        glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    void report() {
        if (times.empty())
            return;
        std::sort(times.begin(), times.end());
        double median = times[times.size() / 2];
        std::printf("frames %zu: median %.2f ms, p95 %.2f ms, max %.2f ms\n", times.size(), median,
                    times[times.size() * 95 / 100], times.back());
        std::ofstream(medianFile) << median << "\n";
    }

private:
    Clock::time_point start;
    std::vector<double> times;
};

// The least a frame can be: the window cleared and a picture drawn over all of it.
class TrivialApp : public ofBaseApp {
public:
    explicit TrivialApp(std::string picture) : picture(std::move(picture)) {}
    void setup() override {
        ofSetFrameRate(1000);
        image.loadImage(picture);
    }
    void update() override {
        times.startFrame();
        ofBackground(ofColor::black);
    }
    void draw() override {
        ofSetColor(ofColor::white);
        image.draw(0, 0, ofGetWidth(), ofGetHeight());
        times.endFrame();
    }
    void exit() override { times.report(); }

private:
    std::string picture;
    ofImage image;
    FrameTimes times;
};

class TimedApp : public testApp {
public:
    // keys are pressed once set up, to show more than the melodies.
    TimedApp(size_t melodyCount, bool panels, std::vector<int> keys)
        : testApp(""), melodyCount(melodyCount), panels(panels), keys(std::move(keys)) {}

    void setup() override {
        testApp::setup();
        ofSetFrameRate(1000);
        // The analysis keeps at most ten shapes a threshold; copies make up the rest, as the
        // performer's copy key would.
        std::vector<Melody*> originals(analyzer.melodies.begin(), analyzer.melodies.end());
        for (size_t i = 0; analyzer.melodies.size() < melodyCount; ++i) {
            Melody* original = originals[i % originals.size()];
            Melody* copy = original->copy(static_cast<int>(analyzer.melodies.size()));
            copy->generate(original->width, original->height, nullptr, &controller.duration);
            analyzer.melodies.push_back(copy);
        }
        // Every melody draws its marker and outline, as while playing.
        for (Melody* m : analyzer.melodies)
            m->paused = false;
        if (panels)
            gui.toggleVisible();
        for (int key : keys)
            keyPressed(key);
        std::printf("melodies: %zu\n", analyzer.melodies.size());
        std::fflush(stdout);
    }
    void update() override {
        times.startFrame();
        testApp::update();
    }
    void draw() override {
        testApp::draw();
        // The window draws the panels after this; drawn here too, so that the time holds them
        // once.
        if (panels)
            ofxUIPanelList::draw();
        times.endFrame();
    }
    void exit() override {
        times.report();
        testApp::exit();
    }

    size_t melodyCount;
    bool panels;
    std::vector<int> keys;
    FrameTimes times;
};

// Runs the application makeApp makes for that many frames in a full-screen window, in a child
// process (one window loop per process); the median frame time in ms, 0 when none came.
double runApp(const std::string& folder, const std::function<ofBaseApp*()>& makeApp, int frames) {
    std::string median = folder + "/" + medianFile;
    std::remove(median.c_str());
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(9);
        ofAppGlutWindow window;
        ofSetFrameLimit(frames);
        ofSetupOpenGL(&window, 1280, 800, OF_FULLSCREEN);
        ofRunApp(makeApp());
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
    double ms = 0;
    std::ifstream(median) >> ms;
    return ms;
}

double runFrames(const std::string& folder, const std::string& picture, size_t melodies, int frames,
                 bool panels = false, const std::vector<int>& keys = {}) {
    std::ofstream(folder + "/config.ini") << "image=" << picture << "\nmidiout=none\n";
    return runApp(
        folder, [&] { return new TimedApp(melodies, panels, keys); }, frames);
}

double processorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // utime and stime are the 14th and 15th fields of the whole line.
    return (std::stod(fields[11]) + std::stod(fields[12])) / sysconf(_SC_CLK_TCK);
}

double idleProcessor(const std::string& program, const std::string& folder) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(9);
        std::freopen("/dev/null", "w", stdout);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    sleep(5); // start-up and analysis
    double before = processorSeconds(pid);
    auto from = Clock::now();
    sleep(10);
    double used = processorSeconds(pid) - before;
    double wall = std::chrono::duration<double>(Clock::now() - from).count();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    double percent = 100 * used / wall;
    std::printf("idle program: %.1f %% of one core\n", percent);
    return percent;
}

// The staff view loads its font by name from the data folder beside the running executable,
// here beside this benchmark. Copied there for the run when it is missing; the folder made for
// it and the copy are removed afterwards.
class StaffFont {
public:
    explicit StaffFont(const std::string& data) {
        namespace fs = std::filesystem;
        std::error_code error;
        fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path() / "data";
        fs::path target = folder / "STAFCPE_.TTF";
        if (error || fs::exists(target, error))
            return;
        madeFolder = !fs::exists(folder, error) && fs::create_directory(folder, error);
        if (fs::copy_file(fs::path(data) / "STAFCPE_.TTF", target, error)) {
            copied = target;
        } else {
            std::printf("could not copy the staff font into %s: %s\n", folder.c_str(),
                        error.message().c_str());
        }
        made = folder;
    }
    ~StaffFont() {
        std::error_code error;
        if (!copied.empty())
            std::filesystem::remove(copied, error);
        if (madeFolder)
            std::filesystem::remove(made, error);
    }

private:
    std::filesystem::path made, copied;
    bool madeFolder = false;
};

void judgeRatio(Aims& aims, const char* what, double ms, const char* against, double base,
                double aim) {
    if (ms > 0 && base > 0)
        aims.judge(ms / base <= aim, "%s: median %.2f ms, %.2f x %s, at most %.1f x", what, ms,
                   ms / base, against, aim);
    else
        aims.judge(false, "%s: at most %.1f x %s (no frame drawn: median %.2f ms, against %.2f)",
                   what, aim, against, ms, base);
}
} // namespace

int main(int argc, char** argv) {
    std::string data = argc > 1 ? argv[1] : "../data";
    char program[4096];
    if (!realpath(argc > 2 ? argv[2] : "./te", program))
        return 1;
    char folder[] = "/tmp/te-frame-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    StaffFont font(data);
    std::string image = std::string(folder) + "/image1.jpg";
    std::ifstream in(data + "/image1.jpg", std::ios::binary);
    std::ofstream(image, std::ios::binary) << in.rdbuf();
    writeManyShapesPicture(std::string(folder) + "/many.png");

    std::printf("trivial frame: the picture of 200 shapes over the whole window\n");
    double trivial = runApp(
        folder, [] { return new TrivialApp("many.png"); }, 200);
    std::printf("bundled picture\n");
    runFrames(folder, "image1.jpg", 0, 200);
    std::printf("200 melodies\n");
    double many = runFrames(folder, "many.png", 200, 200);
    std::printf("200 melodies, panels shown\n");
    double panels = runFrames(folder, "many.png", 200, 200, true);
    // Tab shows the list of the playing melodies, h the staff view of the selected one.
    std::printf("200 melodies, list overlay and staff view shown\n");
    double overlay = runFrames(folder, "many.png", 200, 200, false, {OF_KEY_TAB, 'h'});
    std::printf("200 melodies, panels, list overlay and staff view shown\n");
    double all = runFrames(folder, "many.png", 200, 200, true, {OF_KEY_TAB, 'h'});
    std::ofstream(std::string(folder) + "/config.ini") << "image=image1.jpg\nmidiout=none\n";
    double idle = idleProcessor(program, folder);

    std::printf("\ntrivial frame: median %.2f ms\n", trivial);
    Aims aims;
    judgeRatio(aims, "200 melodies", many, "the trivial frame", trivial, 2);
    judgeRatio(aims, "panels shown", panels, "the 200-melody frame", many, 1.3);
    judgeRatio(aims, "list overlay and staff view shown", overlay, "the 200-melody frame", many,
               1.3);
    judgeRatio(aims, "panels, list overlay and staff view shown", all, "the 200-melody frame", many,
               1.3);
    aims.judge(idle <= 6, "idle program: %.1f %% of one core, at most 6 %%", idle);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return aims.finish();
}
