#include "app/testApp.h"
#include "platform/ofAppRunner.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

// A picture or tuning that cannot be loaded while the timing threads play, such as one named
// by a command: the program prints its message and ends with status 2, and the closing that
// the exit hook runs still stops the threads.
namespace {
using Load = std::function<void(testApp&)>;

// The program as it runs, with a load from its third frame on.
class LoadingApp : public testApp {
public:
    explicit LoadingApp(Load load) : testApp(""), load(std::move(load)) {}

    void update() override {
        testApp::update();
        if (++updates == 3 && mp && dp)
            load(*this);
    }

    Load load;
    int updates = 0;
};

TEST(FatalLoad, WhilePlayingEndsWithStatusTwo) {
    struct Case {
        Load load;
        const char* message;
    };
    const Case cases[] = {
        {[](testApp& app) { app.loadScale("missing.scl", true); }, "Cannot load missing.scl\n"},
        {[](testApp& app) { app.loadImage("missing.png", true); }, "Cannot load missing.png\n"},
        {[](testApp& app) { app.loadImage("blank.png", true); },
         "FATAL: cannot find any melodies!\n"},
    };
    for (const Case& c : cases) {
        std::string folder = makeTempFolder("image=a.png\ntick=20\n");
        writeShapesPicture(folder + "/a.png");
        cv::imwrite(folder + "/blank.png", cv::Mat(100, 100, CV_8UC3, cv::Scalar(0, 0, 0)));
        ChildResult r = runInChild(
            [&] {
                if (chdir(folder.c_str()) != 0)
                    endChild(9);
                ofAppGlutWindow window;
                ofSetupOpenGL(&window, 480, 360, OF_WINDOW);
                ofRunApp(new LoadingApp(c.load));
            },
            30000);
        ASSERT_TRUE(r.exited) << c.message << (r.timedOut ? " hangs\n" : "\n") << r.output;
        EXPECT_EQ(r.status, 2) << r.output;
        size_t message = r.output.find(c.message);
        ASSERT_NE(message, std::string::npos) << r.output;
        size_t prompt = r.output.find("Press any key.", message);
        EXPECT_NE(prompt, std::string::npos) << r.output;
        EXPECT_NE(r.output.find("closing... \n", prompt), std::string::npos) << r.output;
    }
}
} // namespace
