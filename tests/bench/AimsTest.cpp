/*
 * Checks that Aims writes a line for each judged aim and a closing tally to its file, that judge
 * returns its verdict, and that finish returns 1 only when an aim was missed.
 */
#include "support/Aims.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
std::string readBack(std::FILE* file) {
    // Rewinds first, because the file position sits at the end of what was written.
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    return text;
}

// A benchmark exits with status 1 when it missed any of its aims, and says which.
TEST(Aims, ARunThatMissesAnAimExitsWithStatusOne) {
    const struct {
        const char* name;
        std::vector<bool> verdicts;
        int status;
        const char* printed;
    } cases[] = {
        {"no aim", {}, 0, "aims met: 0 of 0\n"},
        {"every aim met",
         {true, true},
         0,
         "  aim met: figure 0\n  aim met: figure 1\naims met: 2 of 2\n"},
        {"one aim missed",
         {true, false, true},
         1,
         "  aim met: figure 0\n  aim MISSED: figure 1\n  aim met: figure 2\naims met: 2 of 3\n"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh temporary file, so text printed in one case never reaches the
        // next.
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        Aims aims(out);
        for (size_t i = 0; i < c.verdicts.size(); ++i)
            EXPECT_EQ(aims.judge(c.verdicts[i], "figure %zu", i), c.verdicts[i]) << c.name;
        EXPECT_EQ(aims.finish(), c.status) << c.name;
        EXPECT_EQ(readBack(out), c.printed) << c.name;
        std::fclose(out);
    }
}
} // namespace
