#include "gui/TabMenu.h"
#include "engine/Controller.h"
#include "engine/DrumInfo.h"
#include "engine/Melody.h"
#include "platform/ofKeys.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

// The overlay's keys: Tab steps through its modes, and while it shows, Up and Down step the
// selection through the melodies it lists.
namespace {
// Melodies 3 (playing), 5 (marked, paused), 8 (paused) and 9 (paused, drumming), in that order,
// with 3 selected.
class Overlay : public testing::Test {
protected:
    void SetUp() override {
        for (int id : {3, 5, 8, 9}) {
            owned.push_back(std::make_unique<Melody>(id));
            melodies.push_back(owned.back().get());
        }
        owned[0]->paused = false;
        owned[1]->marked = true;
        owned[3]->drumState = new DrumInfo;
        owned[3]->drumState->hits = 2;
        controller.melodies = &melodies;
        controller.current = melodies.begin();
        menu.controller = &controller;
    }

    int selected() { return (*controller.current)->id; }

    // Presses Tab so many times, then the keys, and gives the ids selected after each key.
    std::vector<int> press(int tabs, const std::vector<int>& keys) {
        for (int i = 0; i < tabs; ++i)
            menu.control(OF_KEY_TAB);
        std::vector<int> ids;
        for (int key : keys) {
            menu.control(key);
            ids.push_back(selected());
        }
        return ids;
    }

    std::vector<std::unique_ptr<Melody>> owned;
    std::list<Melody*> melodies;
    Controller controller;
    TabMenu menu;
};

TEST_F(Overlay, UpAndDownStepThroughTheMelodiesTheModeLists) {
    struct Case {
        int tabs;
        std::vector<int> keys, selectedAfter;
    } cases[] = {
        // Hidden: the collection's own Up and Down go through every melody.
        {0, {OF_KEY_DOWN, OF_KEY_DOWN, OF_KEY_UP}, {5, 8, 5}},
        // Playing or marked: 3 and 5, round.
        {1, {OF_KEY_DOWN, OF_KEY_DOWN, OF_KEY_UP, OF_KEY_UP}, {5, 3, 5, 3}},
        // Drumming: 9 only.
        {2, {OF_KEY_DOWN, OF_KEY_UP}, {9, 9}},
        // Three presses hide the overlay again.
        {3, {OF_KEY_DOWN, OF_KEY_DOWN}, {5, 8}},
        {4, {OF_KEY_UP}, {5}},
    };
    for (const Case& c : cases) {
        controller.current = melodies.begin();
        menu = TabMenu();
        menu.controller = &controller;
        EXPECT_EQ(press(c.tabs, c.keys), c.selectedAfter) << c.tabs << " tabs";
    }
}

TEST_F(Overlay, AStepHighlightsTheMelodyItSelects) {
    press(1, {OF_KEY_DOWN});
    EXPECT_EQ(owned[1]->highlight, 10);
    EXPECT_EQ(owned[0]->highlight, 0);
}

TEST_F(Overlay, WithASoloMelodyUpAndDownGoToTheCollection) {
    controller.solo = owned[0].get();
    // The collection keeps the selection while a melody plays solo.
    EXPECT_EQ(press(1, {OF_KEY_DOWN, OF_KEY_UP}), std::vector<int>({3, 3}));
}

TEST_F(Overlay, OtherKeysGoToTheCollection) {
    controller.current = std::prev(melodies.end());
    EXPECT_EQ(press(1, {OF_KEY_HOME}), std::vector<int>({3}));
    EXPECT_EQ(press(1, {OF_KEY_END}), std::vector<int>({9}));
}
} // namespace
