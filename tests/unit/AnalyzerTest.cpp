/*
 * These tests cover Analyzer. analyze finds outlines in a picture at several thresholds and makes
 * one Melody for each kept outline. init reads the note range, shape minimums and splitters from
 * ini text. getNoteSplit picks a splitter weighted by its probability. addPauses pads playing
 * loops to the longest one. Pictures are drawn with OpenCV, written as PNG files through
 * PictureFolder and loaded into an ofImage. Static state such as Analyzer::cf, the range, the
 * splitters and Melody::gtype is reset before and after each test.
 */
#include "engine/Analyzer.h"
#include "engine/Duration.h"
#include "engine/Melody.h"
#include "engine/NoteSplitter.h"
#include "engine/Ptrn.h"
#include "platform/ofImage.h"
#include "platform/ofRandom.h"
#include "platform/ofxIniSettings.h"
#include "support/PictureFolder.h"
#include "support/ProcessStatics.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {
// A BGR picture with the given filled rectangles drawn in order.
struct Box {
    cv::Rect rect;
    cv::Scalar bgr;
};

// The background is black and later boxes paint over earlier ones. A cv::Rect of width 21 starting
// at x 30 covers pixels 30 to 50.
cv::Mat drawn(int w, int h, const std::vector<Box>& boxes) {
    cv::Mat picture(h, w, CV_8UC3, cv::Scalar(0, 0, 0));
    for (const Box& b : boxes)
        cv::rectangle(picture, b.rect, b.bgr, cv::FILLED);
    return picture;
}

// Pure white is grey 255, above every threshold, so a white shape is found in each pass.
const cv::Scalar white(255, 255, 255);

class Analysis : public testing::Test {
protected:
    void SetUp() override { resetProcessStatics(); }
    void TearDown() override { resetProcessStatics(); }

    // EXPECT is used rather than ASSERT because gtest's ASSERT cannot be used in a function that
    // returns a value.
    ofImage load(const cv::Mat& picture) {
        ofImage image;
        EXPECT_TRUE(image.loadImage(folder.write("picture.png", picture)));
        return image;
    }

    std::vector<int> ids() const {
        std::vector<int> out;
        for (const Melody* m : analyzer.melodies)
            out.push_back(m->id);
        return out;
    }

    PictureFolder folder;
    Analyzer analyzer;
};

// A 21 × 21 square at (30, 20) is found once in each of the four passes, which gives ids 0 to 3.
// The centre is 30 + 10 by 20 + 10 = (40, 30). The corners are 10 away on each axis, so maxDist is
// √(10² + 10²) = √200.
TEST_F(Analysis, WhiteSquareGivesOneMelodyPerThreshold) {
    ofImage image = load(drawn(100, 80, {{{30, 20, 21, 21}, white}}));
    ASSERT_EQ(analyzer.analyze(image), 4);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(analyzer.shapeCount, 4);
    EXPECT_EQ(analyzer.width, 100);
    EXPECT_EQ(analyzer.height, 80);
    for (const Melody* m : analyzer.melodies) {
        EXPECT_EQ(m->rect, ofRectangle(30, 20, 21, 21));
        EXPECT_EQ(m->center, ofVec3f(40, 30));
        EXPECT_EQ(m->origin, m->center);
        EXPECT_EQ(m->color, ofColor::white);
        ASSERT_EQ(m->points.size(), 4u);
        EXPECT_FLOAT_EQ(m->maxDist, std::sqrt(200.0f));
        EXPECT_TRUE(m->notes.empty()); // generation comes after the analysis
        for (const ofVec3f& p : m->points) {
            EXPECT_TRUE(p.x == 30 || p.x == 50);
            EXPECT_TRUE(p.y == 20 || p.y == 40);
            EXPECT_EQ(p.z, 0);
        }
    }
}

TEST_F(Analysis, ThresholdsOrderAndColourOfEachPass) {
    // Red 200 is grey 60 (above 51 only); yellow is grey 226 (above all four). Passes list
    // the larger outline first.
    ofImage image = load(drawn(
        200, 100,
        {{{10, 10, 30, 30}, cv::Scalar(0, 0, 200)}, {{100, 10, 40, 20}, cv::Scalar(0, 255, 255)}}));
    // The first pass sees both shapes, and red comes first because its 30 × 30 = 900 outline is
    // larger than yellow's 40 × 20 = 800. The three higher passes see only yellow, which makes 5
    // melodies in all.
    ASSERT_EQ(analyzer.analyze(image), 5);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3, 4}));
    std::vector<ofColor> colors;
    for (const Melody* m : analyzer.melodies)
        colors.push_back(m->color);
    const ofColor red(200, 0, 0), yellow(255, 255, 0);
    EXPECT_EQ(colors, (std::vector<ofColor>{red, yellow, yellow, yellow, yellow}));
}

TEST_F(Analysis, ShapeSizeTests) {
    const struct {
        const char* what;
        std::vector<cv::Point> outline; // filled polygon
        std::string ini;
        int melodies;
    } cases[] = {
        {"5 x 5 box", {{10, 10}, {14, 10}, {14, 14}, {10, 14}}, "", 0},
        {"12 x 3 box", {{10, 10}, {21, 10}, {21, 12}, {10, 12}}, "", 4},
        {"3 x 12 box", {{10, 10}, {12, 10}, {12, 21}, {10, 21}}, "", 4},
        {"6 x 5 box", {{10, 10}, {15, 10}, {15, 14}, {10, 14}}, "", 4},
        {"area 9", {{10, 10}, {19, 10}, {19, 11}, {10, 11}}, "", 0},
        {"three points", {{10, 10}, {10, 40}, {40, 40}}, "", 0},
        {"12 x 3 box, wider minimum",
         {{10, 10}, {21, 10}, {21, 12}, {10, 12}},
         "minShapeWidth=12\n",
         0},
        {"12 x 3 box, minimum height 2",
         {{10, 10}, {21, 10}, {21, 12}, {10, 12}},
         "minShapeWidth=12\nminShapeHeight=2\n",
         4},
    };
    for (const auto& c : cases) {
        cv::Mat picture(60, 60, CV_8UC3, cv::Scalar(0, 0, 0));
        cv::fillPoly(picture, std::vector<std::vector<cv::Point>>{c.outline}, white);
        ofxIniSettings settings;
        settings.parse(c.ini);
        Analyzer a;
        a.init(settings);
        ofImage image = load(picture);
        EXPECT_EQ(a.analyze(image), c.melodies) << c.what;
        EXPECT_EQ(a.shapeCount, c.melodies) << c.what; // rejected shapes use no id
    }
}

TEST_F(Analysis, TenLargestPerPassAndNothingOfHalfThePicture) {
    std::vector<Box> boxes;
    // The boxes are 10 to 32 pixels wide in steps of 2, spaced 40 apart, and all lie above the
    // large strip at y 100.
    for (int i = 0; i < 12; i++)
        boxes.push_back({{10 + i * 40, 10, 10 + i * 2, 10 + i * 2}, white});
    boxes.push_back({{0, 100, 600, 200}, white}); // more than half of 600 x 300
    ofImage image = load(drawn(600, 300, boxes));
    // The strip covers more than half the picture and is dropped. Each of the four passes keeps
    // its ten largest boxes, so the 10 and 12 pixel boxes are left out: 4 × 10 = 40 melodies with
    // ids up to 39.
    ASSERT_EQ(analyzer.analyze(image), 40);
    std::vector<float> firstPass;
    for (auto it = analyzer.melodies.begin(); firstPass.size() < 10; ++it)
        firstPass.push_back((*it)->rect.width);
    EXPECT_EQ(firstPass, (std::vector<float>{32, 30, 28, 26, 24, 22, 20, 18, 16, 14}));
    EXPECT_EQ(analyzer.melodies.back()->id, 39);
}

TEST_F(Analysis, RingGivesOuterAndInnerOutlines) {
    cv::Mat picture = drawn(100, 100, {{{20, 20, 50, 50}, white}});
    cv::rectangle(picture, cv::Rect(35, 35, 20, 20), cv::Scalar(0, 0, 0), cv::FILLED);
    ofImage image = load(picture);
    // The 20 × 20 hole gives each pass an outer and an inner outline, so 2 × 4 = 8 melodies, with
    // the outer one first.
    ASSERT_EQ(analyzer.analyze(image), 8);
    EXPECT_EQ(analyzer.melodies.front()->rect, ofRectangle(20, 20, 50, 50));
    EXPECT_LT((*std::next(analyzer.melodies.begin()))->rect.width, 50);
}

TEST_F(Analysis, NothingToFind) {
    ofImage empty;
    // An image with nothing loaded gives no melodies.
    EXPECT_EQ(analyzer.analyze(empty), 0);
    cv::Mat flat(50, 50, CV_8UC3, cv::Scalar(90, 90, 90)); // stretches to all black
    ofImage image = load(flat);
    EXPECT_EQ(analyzer.analyze(image), 0);
    EXPECT_TRUE(analyzer.melodies.empty());
    EXPECT_EQ(Analyzer::cf.nBlobs, 0);
}

TEST_F(Analysis, NewAnalysisReplacesMelodiesAndGenerateMakesNotes) {
    ofImage image = load(drawn(100, 80, {{{30, 20, 21, 21}, white}}));
    ASSERT_EQ(analyzer.analyze(image), 4);
    // A second analysis of the same picture replaces the melodies, and ids start again at 0.
    ASSERT_EQ(analyzer.analyze(image), 4);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Analyzer::cf.nBlobs, 0); // the finder's list is emptied

    // With gtype 2 and a NoteDuration rule, generate gives each melody 4 notes, its picture size
    // and a totalDur equal to the sum of its note durations.
    Melody::gtype = 2;
    NoteDuration rule;
    analyzer.generate(&rule);
    for (const Melody* m : analyzer.melodies) {
        EXPECT_EQ(m->notes.size(), 4u);
        EXPECT_EQ(m->width, 100);
        EXPECT_EQ(m->height, 80);
        EXPECT_EQ(m->pattern, nullptr);
        EXPECT_EQ(m->totalDur, m->sumDurations());
        EXPECT_GT(m->totalDur, 0);
    }
}

TEST_F(Analysis, InitReadsRangeCapsAndSplitters) {
    ofxIniSettings settings;
    // maxPauseDuration=0x100 is read as hexadecimal 256. Empty entries between semicolons are
    // skipped, and "12 , x" gives intervals {12, 0}.
    settings.parse("lowest=30\nhighest=90\nmaxNoteDuration=400\nmaxPauseDuration=0x100\n"
                   "splits= 4,7:0.5 ;;12 , x:1.0;7:0;3:-1\n");
    testing::internal::CaptureStdout();
    analyzer.init(settings);
    // A well-formed splits line prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Analyzer::lowest, 30);
    EXPECT_EQ(Analyzer::highest, 90);
    EXPECT_EQ(Analyzer::maxnote, 400);
    EXPECT_EQ(Analyzer::maxpause, 256);
    EXPECT_EQ(analyzer.minShapeWidth, 5);
    // "7:0" is dropped; a negative probability stays but is never chosen.
    ASSERT_EQ(Analyzer::splitters.size(), 3u);
    EXPECT_EQ(Analyzer::splitters[0]->intervals, (std::list<int>{4, 7}));
    EXPECT_EQ(Analyzer::splitters[0]->probability, 0.5f);
    EXPECT_EQ(Analyzer::splitters[1]->intervals, (std::list<int>{12, 0}));
    EXPECT_EQ(Analyzer::splitters[2]->probability, -1.0f);

    ofxIniSettings defaults;
    // With no splits key, init falls back to a single splitter {4, 7} with probability 1,
    // replacing the previous list.
    analyzer.init(defaults);
    ASSERT_EQ(Analyzer::splitters.size(), 1u);
    EXPECT_EQ(Analyzer::splitters[0]->intervals, (std::list<int>{4, 7}));
    EXPECT_EQ(Analyzer::splitters[0]->probability, 1.0f);
}

// A splitter string must be an interval list, one colon and a probability. A missing or extra
// colon, or no intervals before the colon, is reported with the text shown. Empty list entries are
// skipped. An unreadable probability gives 0 without any report.
TEST(NoteSplitter, ParseCases) {
    const struct {
        const char* text;
        std::list<int> intervals;
        float probability;
        bool reported;
    } cases[] = {
        {"4,7:1.0", {4, 7}, 1.0f, false},
        {" 12 : 0.25 ", {12}, 0.25f, false},
        {"4,,-3:2", {4, -3}, 2.0f, false},
        {":1", {}, 0, true},
        {"4,7", {}, 0, true},
        {"1:2:3", {}, 0, true},
        {"4:abc", {4}, 0, false},
        {",,:1", {}, 0, false},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        NoteSplitter s(c.text);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(s.intervals, c.intervals) << c.text;
        EXPECT_EQ(s.probability, c.probability) << c.text;
        EXPECT_EQ(out, c.reported ? "invalid splitter string " + std::string(c.text) + "\n" : "")
            << c.text;
    }
}

TEST_F(Analysis, SplitsWithoutUsableSplitterGiveNone) {
    // "4,7" has no colon and is rejected, "4,7:0" is dropped, and "4:-2;5:0" leaves only a
    // negative weight. In each case no splitter can be chosen. The invalid-string report is
    // captured so it stays off the output.
    for (const char* splits : {"4,7", "4,7:0", "4:-2;5:0"}) {
        ofxIniSettings settings;
        settings.parse(std::string("splits=") + splits + "\n");
        testing::internal::CaptureStdout();
        analyzer.init(settings);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Analyzer::getNoteSplit(), nullptr) << splits;
    }
}

TEST_F(Analysis, NoteSplitIsWeightedByProbability) {
    ofxIniSettings settings;
    settings.parse("splits=1:0.5;2:-1;3:4.0;4:0.25\n");
    analyzer.init(settings);
    ASSERT_EQ(Analyzer::splitters.size(), 4u);
    // Weights 0.5, 0, 1 (capped) and 0.25 over [0, 1.75).
    const struct {
        double draw;
        int interval;
    } cases[] = {{0.0, 1}, {0.28, 1}, {0.29, 3}, {0.85, 3}, {0.86, 4}, {0.999999, 4}};
    for (const auto& c : cases) {
        ofScriptedRandom script({c.draw});
        ofSetRandomSource(&script);
        NoteSplitter* s = Analyzer::getNoteSplit();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->intervals.front(), c.interval) << c.draw;
    }
    // The default random source is put back so later tests are not scripted.
    ofSetRandomSource(nullptr);
}

// Builds a melody from signed durations: a negative one becomes a rest of that length with note
// -1. current starts at the first note, and countDurations fills totalDur.
Melody* playing(int id, const std::vector<int>& durations, bool paused) {
    Melody* m = new Melody(id);
    for (int d : durations)
        m->notes.push_back(new Note(ofVec3f(id, d), d < 0 ? -1 : 60, 90, 0, d < 0 ? -d : d));
    m->current = m->notes.begin();
    m->countDurations();
    m->paused = paused;
    return m;
}

std::vector<int> durationsOf(const Melody* m) {
    std::vector<int> out;
    for (const Note* n : m->notes)
        out.push_back(n->note < 0 ? -n->dur : n->dur);
    return out;
}

TEST_F(Analysis, AddPausesAlignsPlayingLoopsToTheLongest) {
    // history is switched on so each changed melody shows a "U" mark.
    Melody::historyOn = true;
    testing::internal::CaptureStdout();
    Ptrn drums("d:1,1");
    // The Ptrn constructor's output is captured to keep the test quiet.
    testing::internal::GetCapturedStdout();
    // Negative durations stand for rests here.
    analyzer.melodies = {playing(0, {30, 10}, false), playing(1, {5, 15, -9, 5}, false),
                         playing(2, {7}, true), playing(3, {40, 5}, true),
                         playing(4, {20, 24}, false)};
    Melody* patterned = analyzer.melodies.back();
    patterned->pattern = &drums;
    // The longest playing loop is the patterned one, 44 ticks.
    analyzer.addPauses();
    auto it = analyzer.melodies.begin();
    // Melody 0 lasts 40 ticks, so a 4-tick rest goes after its longest note, 30, to reach 44.
    EXPECT_EQ(durationsOf(*it), (std::vector<int>{30, -4, 10}));
    EXPECT_EQ((*it)->totalDur, 44);
    EXPECT_EQ((*it)->history, "U");
    ++it;
    // Its rests go first: 25 ticks, gap 19; the rest follows the longest note.
    EXPECT_EQ(durationsOf(*it), (std::vector<int>{5, 15, -19, 5}));
    EXPECT_EQ((*it)->history, "U");
    EXPECT_EQ((*it)->current, (*it)->notes.begin());
    ++it;
    EXPECT_EQ(durationsOf(*it), (std::vector<int>{7})); // paused: left alone
    EXPECT_EQ((*it)->history, "");
    ++it;
    // The 45-tick melody is paused, so it does not set the length the others are padded to.
    EXPECT_EQ(durationsOf(*it), (std::vector<int>{40, 5}));
    ++it;
    EXPECT_EQ(durationsOf(*it), (std::vector<int>{20, 24})); // patterned: left alone
    EXPECT_EQ((*it)->history, "");
}

// With no melody playing there is no length to pad to, and even a paused melody with a rest is
// left as it is.
TEST_F(Analysis, AddPausesWithNothingPlayingChangesNothing) {
    analyzer.melodies = {playing(0, {30, -10}, true)};
    analyzer.addPauses();
    EXPECT_EQ(durationsOf(analyzer.melodies.front()), (std::vector<int>{30, -10}));
}
} // namespace
