/*
 * Helpers that run the real program under a benchmark: two fixed test pictures drawn with OpenCV,
 * a fork/exec launcher that runs the program inside a folder with its output in te.log, a stop
 * that waits before it kills, a window lookup by process id through xdotool, and a failure report
 * that prints that log. endProgram, programWindow and failRun each take the pid that startProgram
 * returned.
 */
#include "BenchProgram.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int shapeCount = 10; // seen at each of the analysis's four thresholds
} // namespace

void writeFortyMelodiesPicture(const std::string& path) {
    cv::Mat picture(800, 1250, CV_8UC3, cv::Scalar(0, 0, 0));
    const int levels[] = {80, 130, 180, 240};
    for (int s = 0; s < shapeCount; ++s) {
        cv::Point centre(125 + 250 * (s % 5), 200 + 400 * (s / 5));
        // tint runs from -30 at s = 0 to +24 at s = 9 and moves the first and last channels in
        // opposite directions, so at v = 80 and s = 0 the colour is (50, 80, 110).
        int tint = 6 * (s - 5);
        for (int l = 0; l < 4; ++l) {
            int v = levels[l];
            cv::Scalar colour(v + tint, v, v - tint);
            // Each level is 17 px smaller than the one before it (80, 63, 46, 29) and is drawn
            // over it, so all four stay visible as nested bands.
            double size = 80 - 17 * l;
            switch (s % 3) {
            case 0:
                cv::ellipse(picture, centre, cv::Size(int(size), int(size * 1.5)), 15.0 * s, 0, 360,
                            colour, cv::FILLED);
                break;
            case 1:
                cv::rectangle(picture,
                              cv::Rect(centre.x - int(size), centre.y - int(size * 1.5),
                                       int(2 * size), int(3 * size)),
                              colour, cv::FILLED);
                break;
            default: {
                std::vector<cv::Point> outline;
                for (int k = 0; k < 7; ++k) {
                    double angle = k * 2 * CV_PI / 7 + s;
                    // The radii alternate between 1.3 and 1.0 of size, and the start angle of s
                    // radians turns each such shape differently.
                    double radius = size * (k % 2 ? 1.0 : 1.3);
                    outline.push_back(centre + cv::Point(int(radius * std::cos(angle)),
                                                         int(radius * std::sin(angle))));
                }
                cv::fillPoly(picture, std::vector<std::vector<cv::Point>>{outline}, colour);
            }
            }
        }
    }
    cv::imwrite(path, picture);
}

void writeManyShapesPicture(const std::string& path) {
    cv::Mat picture(1080, 1920, CV_8UC3, cv::Scalar(10, 10, 15));
    // Seed 7 gives the same positions, radii and colours on every call.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(30, 1890), y(30, 1050), r(8, 26), c(90, 255);
    for (int i = 0; i < 200; ++i)
        cv::circle(picture, {x(random), y(random)}, r(random),
                   cv::Scalar(c(random), c(random), c(random)), cv::FILLED);
    cv::imwrite(path, picture);
}

std::string commandOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe))
        text += line;
    if (pipe)
        pclose(pipe);
    return text;
}

// The program's window on this display, found by the program's process id.
std::string programWindow(pid_t pid) {
    for (int i = 0; i < 300; ++i) {
        std::string found = commandOutput("xdotool search --all --pid " + std::to_string(pid) +
                                          " --name '^Tiskara Ensemble' 2>/dev/null");
        size_t end = found.find_first_not_of("0123456789");
        // xdotool prints one window id per line, and the leading digits are the first id. Output
        // that is empty or starts with a non-digit means there is no window yet, so the search
        // retries every 100 ms, 300 times.
        if (end != 0 && !found.empty())
            return found.substr(0, end);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

pid_t startProgram(const std::string& program, const std::string& folder,
                   const std::string& netns) {
    // Flushing first keeps stdout's buffered text from being written a second time by the child.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        // The child exits with 126 when it cannot enter folder and with 127 when exec fails, as a
        // shell would.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        int log = open("te.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        dup2(log, 1);
        dup2(log, 2);
        if (netns.empty())
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        else
            execl("/usr/sbin/ip", "ip", "netns", "exec", netns.c_str(), program.c_str(),
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void endProgram(pid_t pid) {
    kill(pid, SIGTERM);
    // Polls every 100 ms, 200 times (20 s), before sending SIGKILL; the last waitpid reaps the
    // child in either case.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int failRun(const std::string& why, const std::string& folder, pid_t pid) {
    std::fprintf(stderr, "%s\n", why.c_str());
    if (pid > 0)
        endProgram(pid);
    std::ifstream log(folder + "/te.log");
    std::fprintf(stderr, "program output:\n%s\n",
                 std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    return 1;
}
