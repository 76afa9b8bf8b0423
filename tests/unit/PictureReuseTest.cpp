#include "app/testApp.h"
#include "engine/Analyzer.h"
#include "engine/Melody.h"
#include "platform/ofImage.h"
#include "support/StartedApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Decodes of files named like the bundled picture, counted while watched.
int bundledPictureDecodes = 0;

void countBundledPicture(const std::string& path) {
    const std::string name = "/image1.jpg";
    if (path.size() >= name.size() &&
        path.compare(path.size() - name.size(), name.size(), name) == 0)
        ++bundledPictureDecodes;
}

// Watches the decodes of the bundled picture for as long as it lives.
struct BundledPictureWatch {
    BundledPictureWatch() {
        bundledPictureDecodes = 0;
        ofImage::decodeWatch = countBundledPicture;
    }
    ~BundledPictureWatch() { ofImage::decodeWatch = nullptr; }
};

// The program started from a folder holding the bundled config.ini and melodies file: the
// picture is loaded, then the file is checked and restored, and it names that picture, which
// is decoded and analysed once for all of it.
TEST(PictureReuse, StartWithTheBundledSetDecodesAndAnalysesThePictureOnce) {
    std::string folder = makeTempFolder(readTextFile(std::string(TE_DATA_DIR) + "/config.ini"));
    std::ofstream(folder + "/melodies-bundled.txt")
        << readTextFile(std::string(TE_DATA_DIR) + "/melodies-bundled.txt");
    std::string previous = enterFolder(folder);
    std::unique_ptr<testApp> app = std::make_unique<testApp>("");
    BundledPictureWatch watch;
    int analysesBefore = Analyzer::analyses;
    CaptureStdout();
    app->setup();
    std::string output = GetCapturedStdout();
    EXPECT_EQ(bundledPictureDecodes, 1) << output;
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

} // namespace
