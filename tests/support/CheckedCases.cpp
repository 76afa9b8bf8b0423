#include "CheckedCases.h"

#include "platform/ofAppRunner.h"
#include "support/ChildProcess.h"
#include "support/DrawingCaseApp.h"

#include <gtest/gtest.h>

namespace {
std::vector<std::string> failures;

class CheckedCaseApp : public DrawingCaseApp {
public:
    explicit CheckedCaseApp(const std::vector<CheckedCase>& cases)
        : DrawingCaseApp(::failures), cases(cases) {}

    void draw() override {
        startCases();
        for (const CheckedCase& c : cases) {
            beginCase();
            endCase(c.name, c.run());
        }
    }

private:
    const std::vector<CheckedCase>& cases;
};
} // namespace

void expectCasesPass(const std::vector<CheckedCase>& cases, int width, int height) {
    ChildResult r = runInChild([&] {
        ofAppGlutWindow window;
        ofSetFrameLimit(1);
        ofSetupOpenGL(&window, width, height, OF_WINDOW);
        ofRunApp(new CheckedCaseApp(cases));
    });
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("cases run: " + std::to_string(cases.size()) + "\n"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}
