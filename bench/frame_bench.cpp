// Frame time of the program (update plus draw, rendering finished) on the bundled picture and
// on a picture of about 200 shapes (also with the control panels shown), and the processor time the
// running program takes while idle. Needs a display: run it under tools/with-testbench.sh from the
// build folder.
#include "app/testApp.h"
#include "engine/Melody.h"
#include "platform/ofAppRunner.h"
#include "platform/ofxUIPanelList.h"

#include <GL/gl.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

class TimedApp : public testApp {
public:
    TimedApp(size_t melodyCount, bool panels)
        : testApp(""), melodyCount(melodyCount), panels(panels) {}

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
        std::printf("melodies: %zu\n", analyzer.melodies.size());
        std::fflush(stdout);
    }
    void update() override {
        start = Clock::now();
        testApp::update();
    }
    void draw() override {
        testApp::draw();
        // The window draws the panels after this; drawn here too, so that the time holds them
        // once.
        if (panels)
            ofxUIPanelList::draw();
        glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    void exit() override {
        std::sort(times.begin(), times.end());
        std::printf("frames %zu: median %.2f ms, p95 %.2f ms, max %.2f ms\n", times.size(),
                    times[times.size() / 2], times[times.size() * 95 / 100], times.back());
        testApp::exit();
    }

    size_t melodyCount;
    bool panels;
    Clock::time_point start;
    std::vector<double> times;
};

void writeManyShapes(const std::string& path) {
    cv::Mat picture(1080, 1920, CV_8UC3, cv::Scalar(10, 10, 15));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(30, 1890), y(30, 1050), r(8, 26), c(90, 255);
    for (int i = 0; i < 200; ++i)
        cv::circle(picture, {x(random), y(random)}, r(random),
                   cv::Scalar(c(random), c(random), c(random)), cv::FILLED);
    cv::imwrite(path, picture);
}

void runFrames(const std::string& folder, const std::string& picture, size_t melodies, int frames,
               bool panels = false) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(9);
        std::ofstream("config.ini") << "image=" << picture << "\nmidiout=none\n";
        ofAppGlutWindow window;
        ofSetFrameLimit(frames);
        ofSetupOpenGL(&window, 1280, 800, OF_FULLSCREEN);
        ofRunApp(new TimedApp(melodies, panels));
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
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

void idleProcessor(const std::string& program, const std::string& folder) {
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
    std::printf("idle program: %.1f %% of one core\n", 100 * used / wall);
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
    std::string image = std::string(folder) + "/image1.jpg";
    std::ifstream in(data + "/image1.jpg", std::ios::binary);
    std::ofstream(image, std::ios::binary) << in.rdbuf();
    writeManyShapes(std::string(folder) + "/many.png");

    std::printf("bundled picture\n");
    runFrames(folder, "image1.jpg", 0, 200);
    std::printf("200 melodies\n");
    runFrames(folder, "many.png", 200, 200);
    std::printf("200 melodies, panels shown\n");
    runFrames(folder, "many.png", 200, 200, true);
    std::ofstream(std::string(folder) + "/config.ini") << "image=image1.jpg\nmidiout=none\n";
    idleProcessor(program, folder);
    return 0;
}
