#include "app/AnalysedPicture.h"
#include "app/testApp.h"
#include "engine/Analyzer.h"
#include "engine/Melody.h"
#include "platform/ofImage.h"
#include "support/PictureFolder.h"
#include "support/StartedApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Decodes of files whose paths end in the watched name, counted while watched.
std::string watchedName;
int watchedDecodes = 0;

void countWatched(const std::string& path) {
    if (path.size() >= watchedName.size() &&
        path.compare(path.size() - watchedName.size(), watchedName.size(), watchedName) == 0)
        ++watchedDecodes;
}

// Watches the decodes of files of that name for as long as it lives.
struct DecodeWatch {
    explicit DecodeWatch(const std::string& name) {
        watchedName = name;
        watchedDecodes = 0;
        ofImage::decodeWatch = countWatched;
    }
    ~DecodeWatch() { ofImage::decodeWatch = nullptr; }
};

// A picture 48 high, black with a white 20 x 20 square from x = left; in BMP every picture of
// one size has the same file size.
cv::Mat squareAt(int left, int width = 64) {
    cv::Mat picture(48, width, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::rectangle(picture, cv::Rect(left, 10, 20, 20), cv::Scalar(255, 255, 255), cv::FILLED);
    return picture;
}

// The program started from a folder holding the bundled config.ini and melodies file: the
// picture is loaded, then the file is checked and restored, and it names that picture, which
// is decoded and analysed once for all of it.
TEST(PictureReuse, StartWithTheBundledSetDecodesAndAnalysesThePictureOnce) {
    std::string folder = makeTempFolder(readTextFile(std::string(TE_DATA_DIR) + "/config.ini"));
    std::ofstream(folder + "/melodies-bundled.txt")
        << readTextFile(std::string(TE_DATA_DIR) + "/melodies-bundled.txt");
    std::string previous = enterFolder(folder);
    std::unique_ptr<testApp> app = std::make_unique<testApp>("");
    DecodeWatch watch("/image1.jpg");
    int analysesBefore = Analyzer::analyses;
    CaptureStdout();
    app->setup();
    std::string output = GetCapturedStdout();
    EXPECT_EQ(watchedDecodes, 1) << output;
    EXPECT_EQ(Analyzer::analyses - analysesBefore, 1) << output;
    // And the file was restored onto it: its six melodies play.
    EXPECT_NE(output.find("restoring melodies from melodies-bundled.txt\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("melodies not restored"), std::string::npos) << output;
    int playing = 0;
    for (Melody* m : app->analyzer.melodies)
        playing += m->getPlayingState() & 1;
    EXPECT_EQ(playing, 6) << output;
    closeApp(app);
    leaveFolder(previous);
}

// A picture read again is decoded and analysed anew whenever its file may have changed: the
// same path alone does not make it the same picture. Files here are read as soon as written,
// so the wait for a file to settle is left out, except where it is what is tried.
TEST(PictureReuse, ChangedFileAtTheSamePathIsReadAnew) {
    using namespace std::chrono_literals;
    const struct {
        const char* what;
        std::function<void(const PictureFolder&, const std::string&)> change;
        bool readAnew;
    } cases[] = {
        {"unchanged", [](const PictureFolder&, const std::string&) {}, false},
        {"rewritten in place at another size",
         [](const PictureFolder& f, const std::string&) { f.write("p.bmp", squareAt(30, 80)); },
         true},
        {"rewritten in place at the same size, its time moved on",
         [](const PictureFolder& f, const std::string& path) {
             auto time = std::filesystem::last_write_time(path);
             f.write("p.bmp", squareAt(30));
             std::filesystem::last_write_time(path, time + 1s);
         },
         true},
        {"replaced through a rename",
         [](const PictureFolder& f, const std::string& path) {
             std::filesystem::rename(f.write("new.bmp", squareAt(30)), path);
         },
         true},
    };
    for (const auto& c : cases) {
        PictureFolder folder;
        std::string path = folder.write("p.bmp", squareAt(10));
        ofImage target;
        Analyzer analyzer;
        AnalysedPicture picture(target, 0ms);
        DecodeWatch watch("/p.bmp");
        ASSERT_TRUE(picture.read(path, analyzer)) << c.what;
        picture.install();
        ASSERT_FALSE(picture.shapes().shapes.empty()) << c.what;
        EXPECT_EQ(picture.shapes().shapes.front().rect.x, 10) << c.what;
        int analyses = Analyzer::analyses;

        c.change(folder, path);
        ASSERT_TRUE(picture.read(path, analyzer)) << c.what;
        picture.install();
        EXPECT_EQ(watchedDecodes, c.readAnew ? 2 : 1) << c.what;
        EXPECT_EQ(Analyzer::analyses - analyses, c.readAnew ? 1 : 0) << c.what;
        ASSERT_FALSE(picture.shapes().shapes.empty()) << c.what;
        EXPECT_EQ(picture.shapes().shapes.front().rect.x, c.readAnew ? 30 : 10) << c.what;
        EXPECT_EQ(target.getColor(35, 20), c.readAnew ? ofColor(255, 255, 255) : ofColor(0, 0, 0))
            << c.what;
    }
}

// A file changed just before it was read may change again without its times moving on: it is
// read anew every time until it has settled.
TEST(PictureReuse, FreshlyWrittenFileIsNotTakenAsUnchanged) {
    PictureFolder folder;
    std::string path = folder.write("p.bmp", squareAt(10));
    ofImage target;
    Analyzer analyzer;
    AnalysedPicture picture(target);
    DecodeWatch watch("/p.bmp");
    ASSERT_TRUE(picture.read(path, analyzer));
    ASSERT_TRUE(picture.read(path, analyzer));
    EXPECT_EQ(watchedDecodes, 2);
}

// A file that is no picture leaves the picture read before as it was, ready to be installed.
TEST(PictureReuse, FailedReadKeepsThePictureReadBefore) {
    PictureFolder folder;
    std::string path = folder.write("p.bmp", squareAt(10));
    std::ofstream(folder.path("none.bmp")) << "no picture";
    ofImage target;
    Analyzer analyzer;
    AnalysedPicture picture(target, std::chrono::milliseconds(0));
    ASSERT_TRUE(picture.read(path, analyzer));
    EXPECT_FALSE(picture.read(folder.path("none.bmp"), analyzer));
    EXPECT_FALSE(target.isAllocated());
    picture.install();
    EXPECT_EQ(target.getWidth(), 64);
    EXPECT_EQ(picture.shapes().shapes.front().rect.x, 10);
}

} // namespace
