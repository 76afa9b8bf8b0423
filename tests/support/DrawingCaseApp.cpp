/*
 * Gathers each case's failures into the caller's shared list and prints a summary from the exit
 * hook; beginCase must come before each endCase, because caseStart marks where that case's
 * failures begin.
 */
#include "DrawingCaseApp.h"

#include "platform/ofGraphics.h"

#include <cstdio>

void DrawingCaseApp::exit() {
    std::printf("cases run: %d\n", casesRun);
    for (const std::string& failure : failures)
        std::printf("FAILED %s\n", failure.c_str());
    std::fflush(stdout);
}

void DrawingCaseApp::startCases() {
    failures.clear();
    casesRun = 0;
}

void DrawingCaseApp::beginCase() {
    ofBackground(ofColor::black);
    ofSetColor(ofColor::white);
    ofFill();
    ofSetLineWidth(1);
    ofDisableAlphaBlending();
    caseStart = failures.size();
}

void DrawingCaseApp::endCase(const char* name, const std::vector<std::string>& mismatches) {
    failures.insert(failures.end(), mismatches.begin(), mismatches.end());
    // Only the failures added since beginCase get the case name: with caseStart 2 and two new
    // mismatches, entries 2 and 3 become "name: ...".
    for (size_t i = caseStart; i < failures.size(); ++i)
        failures[i] = std::string(name) + ": " + failures[i];
    ++casesRun;
}
