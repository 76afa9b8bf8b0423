/*
 * Tests font measuring, which needs no GL context: loading a TrueType file at a pixel size, then
 * string width, height, bounding box and the widths of every leading part. Each test loads its own
 * font through loaded, which only expects the load to succeed, so a missing font file fails the
 * check but the test goes on measuring an empty font. A failed load leaves the font empty, with
 * zero size and zero measures, and drops any font loaded before. A copy shares the loaded font
 * until the original loads another.
 */
#include "platform/ofTrueTypeFont.h"

#include <gtest/gtest.h>

#include <string>

// Measuring needs no window: these run with no GL context at all.
namespace {
// Every test that calls loaded needs this file on the machine running the tests.
const char* const sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

ofTrueTypeFont loaded(int size) {
    ofTrueTypeFont font;
    EXPECT_TRUE(font.loadFont(sans, size));
    return font;
}

TEST(TrueTypeFont, AFileThatIsNoFontLeavesItEmptyAndMeasuringNothing) {
    // One path does not exist and the other is a readable file that is not a font, so both kinds
    // of failure are covered.
    for (const char* name : {"/nonexistent/font.ttf", "/etc/hostname"}) {
        ofTrueTypeFont font;
        EXPECT_FALSE(font.loadFont(name, 20)) << name;
        EXPECT_FALSE(font.isLoaded());
        EXPECT_EQ(font.getSize(), 0);
        EXPECT_EQ(font.stringWidth("abc"), 0);
        ofRectangle box = font.getStringBoundingBox("abc", 7, 9);
        // An empty font still places its empty box at the requested start.
        EXPECT_EQ(box, ofRectangle(7, 9, 0, 0));
    }
    ofTrueTypeFont font = loaded(20);
    // Size 0 is refused even with a valid font file.
    EXPECT_FALSE(font.loadFont(sans, 0));
    EXPECT_FALSE(font.isLoaded()) << "a failed load forgets the font loaded before";
}

TEST(TrueTypeFont, BlanksCountTheirAdvanceButHaveNoHeight) {
    ofTrueTypeFont font = loaded(20);
    float blank = font.stringWidth(" ");
    EXPECT_GT(blank, 0);
    // Three blanks measure exactly three advances, so runs of blanks are neither collapsed nor
    // kerned.
    EXPECT_FLOAT_EQ(font.stringWidth("   "), 3 * blank);
    EXPECT_EQ(font.stringHeight("   "), 0);
    ofRectangle box = font.getStringBoundingBox("  ", 10, 40);
    EXPECT_EQ(box, ofRectangle(10, 40, 2 * blank, 0)) << "blanks lie on the baseline";
    // Leading and trailing blanks widen the text by their advance.
    EXPECT_FLOAT_EQ(font.stringWidth(" H "), font.stringWidth("H") + 2 * blank);
    EXPECT_FLOAT_EQ(font.stringWidth("H H"), 2 * font.stringWidth("H") + blank);
}

TEST(TrueTypeFont, TheBoxHoldsTheInkAroundTheBaseline) {
    ofTrueTypeFont font = loaded(20);
    struct Case {
        const char* text;
        bool reachesBelowBaseline;
    } cases[] = {{"H", false}, {"x", false}, {"g", true}, {"Hg", true}, {"(", true}};
    for (const Case& c : cases) {
        ofRectangle box = font.getStringBoundingBox(c.text, 30, 50);
        EXPECT_LT(box.y, 50 - 5) << c.text << ": ink above the baseline";
        // The 1 pixel allowance means only a box ending more than a pixel below the baseline at 50
        // counts as a descender: "g" and "(" do, "H" and "x" do not.
        EXPECT_EQ(box.y + box.height > 50 + 1, c.reachesBelowBaseline) << c.text;
        // Up to 2 pixels of left bearing may put ink just left of the start.
        EXPECT_GE(box.x, 30 - 2) << c.text;
        EXPECT_FLOAT_EQ(box.height, font.stringHeight(c.text)) << c.text;
        EXPECT_FLOAT_EQ(box.width, font.stringWidth(c.text)) << c.text;
        // Measuring at (0, 0) gives the box at (30, 50) shifted back by (30, 50), so the start
        // only moves the box and never changes its size.
        EXPECT_EQ(font.getStringBoundingBox(c.text, 0, 0),
                  ofRectangle(box.x - 30, box.y - 50, box.width, box.height))
            << c.text << ": the box moves with the start";
    }
    EXPECT_GT(font.stringHeight("H"), font.stringHeight("x"));
}

TEST(TrueTypeFont, MeasuresFollowThePixelSize) {
    ofTrueTypeFont small = loaded(20), large = loaded(40);
    EXPECT_EQ(small.getSize(), 20);
    EXPECT_EQ(large.getSize(), 40);
    for (const char* text : {"H", "Wave", "  "}) {
        // Doubling the size doubles each measure within 2 pixels, which leaves room for per-glyph
        // rounding.
        EXPECT_NEAR(large.stringWidth(text), 2 * small.stringWidth(text), 2) << text;
        EXPECT_NEAR(large.stringHeight(text), 2 * small.stringHeight(text), 2) << text;
    }
    // A capital stands about three quarters of the em high.
    EXPECT_NEAR(large.stringHeight("H"), 0.73 * 40, 2);
}

TEST(TrueTypeFont, LeadingWidthsAreTheWidthsOfEachLeadingPart) {
    ofTrueTypeFont font = loaded(24);
    // The texts cover the empty string, leading and inner blanks, punctuation and a 300-character
    // run.
    const std::string texts[] = {"", "a", "a b", "  x", "Wo ?=&", "j, ", std::string(300, 'W')};
    for (const std::string& text : texts) {
        std::vector<float> widths = font.leadingWidths(text);
        ASSERT_EQ(widths.size(), text.size()) << text;
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_FLOAT_EQ(widths[i], font.stringWidth(text.substr(0, i + 1))) << text << " " << i;
    }
    // An unloaded font still gives one width per byte, each of them zero.
    EXPECT_EQ(ofTrueTypeFont().leadingWidths("ab"), std::vector<float>({0, 0}));
}

TEST(TrueTypeFont, ACopySharesTheLoadedFont) {
    ofTrueTypeFont font = loaded(20);
    ofTrueTypeFont shared = font;
    EXPECT_FLOAT_EQ(shared.stringWidth("shared"), font.stringWidth("shared"));
    ASSERT_TRUE(font.loadFont(sans, 30));
    // The copy keeps size 20 after the original reloads at 30, so each one holds its own reference
    // to a font.
    EXPECT_EQ(shared.getSize(), 20) << "loading again replaces only that font's own";
    EXPECT_GT(font.stringWidth("shared"), shared.stringWidth("shared"));
}
} // namespace
