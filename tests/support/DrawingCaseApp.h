#pragma once

#include "platform/ofBaseApp.h"

#include <string>
#include <vector>

// An application that draws a table of cases in one frame and reports them from its exit hook
// as "cases run: N" and one "FAILED ..." line per failure. Each case starts on a black frame
// with the default style; the failures a case adds are named after it.
class DrawingCaseApp : public ofBaseApp {
public:
    explicit DrawingCaseApp(std::vector<std::string>& failures) : failures(failures) {}
    void exit() override;

protected:
    // Forgets the cases of an earlier drawing of the frame.
    void startCases();
    void beginCase();
    void endCase(const char* name, const std::vector<std::string>& mismatches);

    std::vector<std::string>& failures;

private:
    int casesRun = 0;
    size_t caseStart = 0;
};
