#pragma once

#include "app/testApp.h"
#include "engine/Melody.h"
#include "platform/ofBaseApp.h"

#include <functional>
#include <list>
#include <string>
#include <vector>

// An application for mouse cases, which need a real window: the mouse reaches the program in
// window points, scaled to the picture by the window's size. It runs in a 400 x 200 window
// over an 800 x 400 black picture, so every picture point is twice its window point. On its
// first frame it loads the picture into its testApp, runs the cases and deletes the melodies
// they made; its exit hook reports "cases run: N" and one "FAILED ..." line per failure.
class MouseCaseApp : public ofBaseApp {
public:
    explicit MouseCaseApp(std::string picture) : picturePath(std::move(picture)) {}
    void draw() final;
    void exit() final;

protected:
    virtual void runCases() = 0;
    // Melodies 0, 1, ... centred (and first made) at the points, each with three notes around
    // its centre.
    void addMelodies(const std::vector<ofVec3f>& centres);
    void fail(const std::string& what) { failures.push_back(what); }
    void expectEqual(int got, int want, const std::string& what);
    void countCases(int n = 1) { casesRun += n; }

    testApp app{""};
    std::list<Melody*> melodies;

private:
    std::string picturePath;
    std::vector<std::string> failures;
    int casesRun = 0;
    bool ran = false;
};

// Runs the application makeApp makes for a fresh picture, and expects the given number of
// cases and no failure.
void expectMouseCases(const std::function<MouseCaseApp*(const std::string& picture)>& makeApp,
                      int cases);
