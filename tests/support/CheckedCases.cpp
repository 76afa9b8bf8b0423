/*
 * Wraps self-checking cases in a drawing app whose draw runs each case between beginCase and
 * endCase, handing endCase the case's own failure lines; expectWindowCases opens the window, told
 * how many cases to expect.
 */
#include "CheckedCases.h"

#include "support/DrawingCaseApp.h"
#include "support/WindowCases.h"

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
    // Held by reference: the caller's vector must outlive the app.
    const std::vector<CheckedCase>& cases;
};
} // namespace

void expectCasesPass(const std::vector<CheckedCase>& cases, int width, int height) {
    expectWindowCases([&] { return new CheckedCaseApp(cases); }, width, height,
                      static_cast<int>(cases.size()));
}
