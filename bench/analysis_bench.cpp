// Image analysis against the bare OpenCV work it wraps (grey, stretch, four thresholds, four
// contour searches with the labelling of their regions), on pictures of about 200 coloured shapes.
// Then the search for the shapes of a grainy photograph (tests/support/BigPhoto) of 12 and of 48
// megapixels, whose grain breaks each threshold into hundreds of thousands of outlines: the median
// of some runs of each (3 unless told, as "analysis_bench [benchmark flags] [runs]"), and how many
// times the 12 megapixel time the 48 megapixel one takes. Aims: at each size the analysis takes at
// most 1.5 x the processor time of the bare work; the 48 megapixel photograph at most 6 times the
// 12 megapixel one, for 4 times the pixels. Exits with status 1 when one is missed.
#include "engine/Analyzer.h"
#include "platform/ofImage.h"
#include "support/Aims.h"
#include "support/BigPhoto.h"
#include "support/KeptRuns.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// A picture written by write to a file of that name in a folder of its own, loaded the way the
// program loads it.
template <typename Write> std::unique_ptr<ofImage> written(const std::string& name, Write write) {
    std::string dir = (std::filesystem::temp_directory_path() / "te-bench-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        std::abort();
    std::string path = dir + "/" + name;
    write(path);
    auto image = std::make_unique<ofImage>();
    if (!image->loadImage(path))
        std::abort();
    std::filesystem::remove_all(dir);
    return image;
}

// The picture of that size, written to a PNG and loaded once.
const ofImage& picture(int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<ofImage>> loaded;
    auto& image = loaded[{width, height}];
    if (!image)
        image = written("shapes.png", [&](const std::string& path) {
            cv::imwrite(path, drawPicture(width, height));
        });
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
            // The outlines, and the regions that tell which outer outline holds each hole.
            std::vector<std::vector<cv::Point>> contours;
            cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
            cv::Mat regions;
            contoursFound += contours.size() + cv::connectedComponents(binary, regions, 8, CV_32S);
        }
        benchmark::DoNotOptimize(contoursFound);
    }
    state.counters["contours"] = static_cast<double>(contoursFound);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time in ms of runs searches for the shapes of each grainy photograph, the runs of
// the sizes taken in turn so that a change in the machine's load touches all alike.
std::vector<double> grainyPhotoTimes(const std::vector<std::pair<int, int>>& sizes, int runs) {
    std::vector<std::unique_ptr<ofImage>> photos;
    for (const auto& [width, height] : sizes)
        photos.push_back(written(
            "photo.jpg", [&](const std::string& path) { writeBigPhoto(path, width, height); }));
    Analyzer analyzer;
    std::vector<std::vector<double>> times(sizes.size());
    for (int run = 0; run < runs; run++) {
        for (size_t i = 0; i < photos.size(); i++) {
            auto start = std::chrono::steady_clock::now();
            PictureShapes shapes = analyzer.findShapes(*photos[i]);
            times[i].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            std::printf("grainy photo %d x %d, run %d: %.0f ms, %zu shapes\n", sizes[i].first,
                        sizes[i].second, run + 1, times[i].back(), shapes.shapes.size());
            std::fflush(stdout);
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& t : times)
        medians.push_back(median(t));
    return medians;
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
    runs.judgeAgainstBare(aims, "analysis", "bareOpenCv", {"1920/1080", "4000/3000"}, 1.5,
                          "analysis of");

    int photoRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<double> ms = grainyPhotoTimes({{4000, 3000}, {8000, 6000}}, photoRuns);
    double ratio = ms[1] / ms[0];
    aims.judge(ratio <= 6,
               "grainy photo: 12 MP %.0f ms, 48 MP %.0f ms (median of %d): 48 MP at most 6 x "
               "12 MP for 4 x the pixels (%.1f x)",
               ms[0], ms[1], photoRuns, ratio);
    return aims.finish();
}
