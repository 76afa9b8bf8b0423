/*
 * Runs a test's mouse cases once inside a real window. On its first call only, draw checks the 400
 * x 200 size, loads the picture into the testApp, calls the subclass's runCases and frees the
 * melodies they made. Cases record failures through fail and expectEqual, and exit prints the
 * count and the failures. expectMouseCases writes a black picture twice the window's size and runs
 * the app through expectWindowCases.
 */
#include "MouseCaseApp.h"

#include "platform/ofAppRunner.h"
#include "support/PictureFolder.h"
#include "support/WindowCases.h"

#include <cstdio>

namespace {
constexpr int windowWidth = 400;
constexpr int windowHeight = 200;
} // namespace

void MouseCaseApp::draw() {
    // The window may be drawn again (an expose) before the frame limit ends the loop.
    if (ran)
        return;
    ran = true;
    expectEqual(ofGetWidth(), windowWidth, "window width");
    expectEqual(ofGetHeight(), windowHeight, "window height");
    // A load failure is recorded, but the cases still run.
    if (!app.image.loadImage(picturePath))
        fail("picture not loaded");
    runCases();
    // The list owns its melodies; they are deleted right after the cases so that none outlives the
    // first frame.
    for (Melody* m : melodies)
        delete m;
    melodies.clear();
}

void MouseCaseApp::exit() {
    std::printf("cases run: %d\n", casesRun);
    for (const std::string& failure : failures)
        std::printf("FAILED %s\n", failure.c_str());
    std::fflush(stdout);
}

void MouseCaseApp::addMelodies(const std::vector<ofVec3f>& centres) {
    for (const ofVec3f& centre : centres) {
        // Each melody's number is its place in the list, so melodies start at 0 only when the list
        // is empty.
        Melody* m = new Melody(static_cast<int>(melodies.size()));
        m->center = m->origin = centre;
        // The notes sit left, right and 20 below the centre: centre (100, 50) gives (90, 50),
        // (110, 50) and (100, 70).
        for (ofVec3f p : {ofVec3f(-10, 0), ofVec3f(10, 0), ofVec3f(0, 20)})
            m->notes.push_back(new Note(centre + p, 60, 100, 0, 2));
        m->current = m->notes.begin();
        melodies.push_back(m);
    }
}

void MouseCaseApp::expectEqual(int got, int want, const std::string& what) {
    if (got != want)
        fail(what + ": " + std::to_string(got) + ", not " + std::to_string(want));
}

void expectMouseCases(const std::function<MouseCaseApp*(const std::string& picture)>& makeApp,
                      int cases) {
    PictureFolder folder;
    // 2 * height rows by 2 * width columns make an 800 x 400 picture, black because every channel
    // is 0.
    std::string picture = folder.write(
        "picture.png", cv::Mat(2 * windowHeight, 2 * windowWidth, CV_8UC3, cv::Scalar(0)));
    expectWindowCases([&] { return makeApp(picture); }, windowWidth, windowHeight, cases);
}
