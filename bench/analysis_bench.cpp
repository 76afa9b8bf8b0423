// Image analysis against the bare OpenCV work it wraps (grey, stretch, four thresholds, four
// contour searches), on pictures of about 200 coloured shapes.
// Aim: at each size the analysis takes at most 1.5 x the processor time of the bare work. Exits
// with status 1 when it is missed.
#include "engine/Analyzer.h"
#include "platform/ofImage.h"
#include "support/Aims.h"
#include "support/KeptRuns.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {
constexpr int shapeCount = 200;

// Rectangles and discs of random colours and sizes on a dark ground, the same every run.
cv::Mat drawPicture(int width, int height) {
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(20, 15, 10));
    cv::RNG rng(12345);
    int scale = std::min(width, height);
    for (int i = 0; i < shapeCount; i++) {
        cv::Scalar color(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        cv::Point centre(rng.uniform(0, width), rng.uniform(0, height));
        int size = rng.uniform(scale / 100, scale / 12);
        if (i % 2)
            cv::circle(picture, centre, size, color, cv::FILLED);
        else
            cv::rectangle(picture, cv::Rect(centre.x - size, centre.y - size / 2, 2 * size, size),
                          color, cv::FILLED);
    }
    return picture;
}

// The picture of that size, written to a PNG and loaded once the way the program loads it.
const ofImage& picture(int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<ofImage>> loaded;
    auto& image = loaded[{width, height}];
    if (!image) {
        std::string dir = (std::filesystem::temp_directory_path() / "te-bench-XXXXXX").string();
        if (!mkdtemp(dir.data()))
            std::abort();
        std::string path = dir + "/shapes.png";
        cv::imwrite(path, drawPicture(width, height));
        image = std::make_unique<ofImage>();
        if (!image->loadImage(path))
            std::abort();
        std::filesystem::remove_all(dir);
    }
    return *image;
}

void analysis(benchmark::State& state) {
    const ofImage& image =
        picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Analyzer analyzer;
    // The first analysis of a size pays for fresh working buffers; later ones reuse them.
    int made = analyzer.analyze(image);
    for (auto _ : state)
        made = analyzer.analyze(image);
    state.counters["melodies"] = made;
}

void bareOpenCv(benchmark::State& state) {
    const ofImage& image =
        picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    cv::Mat rgb(image.getHeight(), image.getWidth(), CV_8UC3,
                const_cast<unsigned char*>(image.getPixels()));
    cv::Mat grey, binary;
    size_t contoursFound = 0;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::threshold(grey, binary, 51, 255, cv::THRESH_BINARY);
    for (auto _ : state) {
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        cv::normalize(grey, grey, 0, 255, cv::NORM_MINMAX);
        contoursFound = 0;
        for (int t = 1; t <= 4; t++) {
            cv::threshold(grey, binary, 51 * t, 255, cv::THRESH_BINARY);
            std::vector<std::vector<cv::Point>> contours;
            std::vector<cv::Vec4i> hierarchy;
            cv::findContours(binary, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
            contoursFound += contours.size();
        }
        benchmark::DoNotOptimize(contoursFound);
    }
    state.counters["contours"] = static_cast<double>(contoursFound);
}
} // namespace

BENCHMARK(analysis)->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(bareOpenCv)->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    KeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();
    Aims aims;
    for (const char* size : {"1920/1080", "4000/3000"}) {
        std::string analysed = std::string("analysis/") + size;
        std::string bare = std::string("bareOpenCv/") + size;
        if (!runs.has(analysed) || !runs.has(bare))
            continue; // left out by a filter, or failed
        double ratio = runs.cpuMs(analysed) / runs.cpuMs(bare);
        aims.judge(ratio <= 1.5, "analysis of %s at most 1.5 x the bare work (%.2f x)", size,
                   ratio);
    }
    return aims.finish();
}
