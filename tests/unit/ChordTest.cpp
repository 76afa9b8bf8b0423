/*
 * Checks the chord table and the helpers built on it. Chord::init fills Chord::chords from the
 * keys chord0 to chord11 of an ini file. chordToArray turns a chord list into note offsets from a
 * root, in an order set by the mode. permutate shuffles an array using ofRandom's source. Tests
 * that need set random values install an ofScriptedRandom, whose values the shuffle takes in turn,
 * and set the source back to nullptr afterwards so that later tests get the default generator.
 */
#include "engine/Chord.h"
#include "platform/ofRandom.h"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

namespace {
// Copies the table entry for one root into a vector, so rows can be compared with EXPECT_EQ.
std::vector<int> chordOf(int root) {
    return std::vector<int>(Chord::chords[root].begin(), Chord::chords[root].end());
}

// Runs chordToArray into a twelve-slot buffer, which is enough for a chord holding every pitch
// class, and keeps only as many entries as the count it returns.
std::vector<int> offsets(const std::list<int>& chord, int root, int mode) {
    int out[12];
    int count = chordToArray(chord, out, root, mode);
    return std::vector<int>(out, out + count);
}

TEST(Chord, InitReadsTwelveKeys) {
    ofxIniSettings settings;
    settings.parse("chord0=1...1..1....more text\n"
                   "chord1=1\n"
                   "chord2=..1...1..1..\n"
                   "chord3=\n"
                   "chord4=............\n"
                   "chord5=x 0.00000000\n"
                   "chord7=..1....1...1\n"
                   "chord8=1...1..1....\n"
                   "chord9=000000000000\n"
                   "chord11=111111111111\n");
    Chord::init(settings);
    struct Row {
        int root;
        std::vector<int> tones;
    };
    const Row rows[] = {
        {0, {0, 4, 7}},  // text after the twelfth character is ignored
        {1, {1}},        // shorter than twelve characters: the root alone
        {2, {2, 6, 9}},  //
        {3, {3}},        // empty counts as absent
        {4, {}},         // no member: an empty chord
        {5, {0, 1}},     // any character but "0" and "." is a member, a blank too
        {6, {6}},        // absent
        {7, {2, 7, 11}}, //
        {8, {0, 4, 7}},  // positions are absolute pitch classes, not intervals
        {9, {}},         //
        {10, {10}},      //
        {11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(chordOf(r.root), r.tones) << "root " << r.root;

    // Initialising again replaces the table rather than adding to it.
    ofxIniSettings none;
    // An ini with no chord keys leaves each root holding only itself, just as an absent key does
    // in the rows above.
    Chord::init(none);
    for (int root = 0; root < 12; ++root)
        EXPECT_EQ(chordOf(root), std::vector<int>{root}) << "root " << root;
}

TEST(Chord, OrdersUpAndDown) {
    struct Row {
        std::list<int> chord;
        int root;
        int mode;
        std::vector<int> expected;
    };
    // Mode 1 keeps the list order and lifts each tone below the root by an octave, mode 2 gives
    // the same tones reversed, and modes other than 1, 2 and 3 give nothing. For {1, 4, 9} on root
    // 9, 1 becomes 13 and 4 becomes 16, so mode 1 gives 13, 16, 9.
    const Row rows[] = {
        {{1, 4, 9}, 9, 1, {13, 16, 9}},
        {{1, 4, 9}, 9, 2, {9, 16, 13}},
        {{2, 7, 11}, 7, 1, {14, 7, 11}},
        {{2, 7, 11}, 7, 2, {11, 7, 14}},
        {{0, 4, 7}, 2, 1, {12, 4, 7}},
        {{0, 4, 7}, 0, 1, {0, 4, 7}},
        {{0, 4, 7}, 0, 2, {7, 4, 0}},
        {{11}, 11, 1, {11}},
        {{0}, 11, 2, {12}},
        {{}, 4, 1, {}},
        {{}, 4, 3, {}},
        {{0, 4, 7}, 0, 0, {}},
        {{0, 4, 7}, 0, 4, {}},
        {{0, 4, 7}, 0, -1, {}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         6,
         1,
         {12, 13, 14, 15, 16, 17, 6, 7, 8, 9, 10, 11}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(offsets(r.chord, r.root, r.mode), r.expected)
            << "root " << r.root << " mode " << r.mode;
}

TEST(Chord, RandomShufflesUpOrderWithTheRandomSource) {
    // Up gives 14, 7, 11. The shuffle swaps entry 2 with entry int(3 * a), then entry 1 with
    // entry int(2 * b), a and b being the source's values in turn.
    struct Row {
        double a, b;
        std::vector<int> expected;
    };
    // For a = 0.4 and b = 0.0: int(1.2) = 1 swaps entries 2 and 1 of 14, 7, 11, giving 14, 11, 7.
    // Then int(0) = 0 swaps entries 1 and 0, giving 11, 14, 7.
    const Row rows[] = {
        {0.0, 0.0, {7, 11, 14}},  {0.0, 0.5, {11, 7, 14}},  {0.4, 0.0, {11, 14, 7}},
        {0.4, 0.99, {14, 11, 7}}, {0.99, 0.0, {7, 14, 11}}, {0.99, 0.5, {14, 7, 11}},
    };
    std::set<std::vector<int>> orders;
    for (const Row& r : rows) {
        ofScriptedRandom script({r.a, r.b});
        ofSetRandomSource(&script);
        std::vector<int> result = offsets({2, 7, 11}, 7, 3);
        EXPECT_EQ(result, r.expected) << r.a << " " << r.b;
        orders.insert(result);
    }
    // Restores the default source so that the scripted values do not feed any other test.
    ofSetRandomSource(nullptr);
    EXPECT_EQ(orders.size(), 6u); // every order of three tones can occur
}

TEST(Chord, RandomOverOneToneGivesThatTone) {
    ofScriptedRandom script({0.99});
    ofSetRandomSource(&script);
    // Tone 5 lies below root 9 and is lifted to 17; a shuffle of one tone can only give it back.
    EXPECT_EQ(offsets({5}, 9, 3), std::vector<int>{17});
    ofSetRandomSource(nullptr);
}

TEST(Chord, PermutateLeavesShortArraysAlone) {
    ofScriptedRandom script({0.0});
    ofSetRandomSource(&script);
    int one[] = {3};
    permutate(one, 1);
    EXPECT_EQ(one[0], 3);
    int two[] = {1, 2};
    permutate(two, 0);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);
    // With the source at 0.0, the single swap exchanges entry 1 with entry 0.
    permutate(two, 2);
    EXPECT_EQ(two[0], 2);
    EXPECT_EQ(two[1], 1);
    ofSetRandomSource(nullptr);
}

TEST(Chord, RandomKeepsTheTonesWithTheDefaultSource) {
    const std::list<int> chord = {0, 3, 5, 8, 10};
    std::set<std::vector<int>> orders;
    // With the default source, each of the 200 shuffles must keep the tones, with 0 and 3 lifted
    // above root 5 to 12 and 15, while more than one order must show up.
    for (int i = 0; i < 200; ++i) {
        std::vector<int> result = offsets(chord, 5, 3);
        orders.insert(result);
        std::multiset<int> tones(result.begin(), result.end());
        EXPECT_EQ(tones, (std::multiset<int>{12, 15, 5, 8, 10}));
    }
    EXPECT_GT(orders.size(), 1u);
}
} // namespace
