// Loading a picture (ofImage::loadImage: decode, then red-first rows) against the bare decode
// it wraps (cv::imread), on the bundled picture and on a 4000 x 3000 photo-sized JPEG.
// Aim: each load takes at most 1.3 x the processor time of the bare decode. Exits with status 1
// when it is missed.
#include "platform/ofImage.h"
#include "support/Aims.h"
#include "support/KeptRuns.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string bundled() {
    return std::string(TE_DATA_DIR) + "/image1.jpg";
}

// Smooth colour gradients with a grain of noise, written once as a JPEG.
std::string large() {
    static std::string path;
    if (path.empty()) {
        std::string dir = (std::filesystem::temp_directory_path() / "te-bench-XXXXXX").string();
        if (!mkdtemp(dir.data()))
            std::abort();
        cv::Mat picture(3000, 4000, CV_8UC3);
        for (int y = 0; y < picture.rows; ++y)
            for (int x = 0; x < picture.cols; ++x)
                picture.at<cv::Vec3b>(y, x) = {static_cast<unsigned char>(x * 255 / 4000),
                                               static_cast<unsigned char>(y * 255 / 3000),
                                               static_cast<unsigned char>((x + y) % 256)};
        cv::Mat grain(picture.size(), CV_8UC3);
        cv::randu(grain, 0, 16);
        picture += grain;
        path = dir + "/large.jpg";
        cv::imwrite(path, picture);
    }
    return path;
}

std::string pathOf(const benchmark::State& state) {
    return state.range(0) == 0 ? bundled() : large();
}

void loadImage(benchmark::State& state) {
    std::string path = pathOf(state);
    for (auto _ : state) {
        ofImage image;
        if (!image.loadImage(path))
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(image.getPixels());
    }
}

void bareDecode(benchmark::State& state) {
    std::string path = pathOf(state);
    for (auto _ : state) {
        cv::Mat decoded = cv::imread(path, cv::IMREAD_COLOR);
        if (decoded.empty())
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(decoded.data);
    }
}
} // namespace

// Argument 0: the bundled picture (1024 x 768); 1: the 4000 x 3000 JPEG.
BENCHMARK(bareDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(loadImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    KeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::Shutdown();
    Aims aims;
    runs.judgeAgainstBare(aims, "loadImage", "bareDecode", {"0", "1"}, 1.3, "load of picture");
    return aims.finish();
}
