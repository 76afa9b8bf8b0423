/*
 * Drives MidiKeyMapper with one control-change message per row and reads back everything that
 * message could change in the headless app. That covers pause, the instruments table, envelope
 * edit mode, pan targets, queued commands and key calls recorded for peers. Each row starts from
 * the same state. The config maps controls to a play button, a knob and several ccmap entries.
 */
#include "app/MidiKeyMapper.h"
#include "platform/ofxMidiMessage.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
ofxMidiMessage cc(int control, int value) {
    ofxMidiMessage m;
    m.status = MIDI_CONTROL_CHANGE;
    m.channel = 1;
    m.control = control;
    m.value = value;
    m.portNum = 0;
    return m;
}

class MidiKeyMapperRows : public HeadlessApp {
protected:
    std::string config() const override {
        return "image=a.png\nplayBtn=40\ninstrKnob=42\nccmap20=$table\n"
               "ccmap21= a 1 ; b 2 ;\nccmap22=$envelope\nccmap23=$panx\nccmap24=$pany\n"
               "ccmap25=x$table\n";
    }

    // What a row can change, in one line.
    std::string state() {
        char line[128];
        std::snprintf(line, sizeof line, "paused=%d table=%d edit=%d pan=%.2f,%.2f",
                      int(app->paused.load()), int(app->showInstruments.load()),
                      int(app->envelope.editMode.load()), panning.targetX, panning.targetY);
        std::string text = line;
        std::string command;
        // Popping drains the command queue, so calling state() also empties it; reset relies on
        // that.
        while (app->commandQueue.pop(command))
            text += " queue[" + command + "]";
        for (const std::string& call : recorded.peers.calls)
            if (call.rfind("key ", 0) == 0)
                text += " " + call;
        return text;
    }

    void reset() {
        app->paused = false;
        app->showInstruments = false;
        app->envelope.editMode = false;
        // A glide to 0.5, 0.5 with time 0 gives the 0.50,0.50 that most rows expect.
        panning.startGlide(0.5f, 0.5f, 0);
        state();
        recorded.peers.calls.clear();
    }
};

struct MapperRow {
    int control, value;
    bool claimed;
    const char* state;
};

TEST_F(MidiKeyMapperRows, EachRowClaimsAndActs) {
    MidiKeyMapper fresh;
    EXPECT_FALSE(fresh.handle(cc(45, 127))) << "claims nothing before init";

    app->keyMapper.init(app->settings, app.get());
    // Examples from the rows: the play button sends key 112 when pressed and nothing at 0. Control
    // 46 has no config line, yet it pauses on 127 and unpauses on 0. The knob maps 0, 87 and 127
    // to keys 48, 65 and 70. ccmap21 queues each ";"-separated command, trimmed, and only for a
    // nonzero value. A ccmap text that does not start with "$" is queued as it stands.
    const MapperRow rows[] = {
        {40, 127, true, "paused=0 table=0 edit=0 pan=0.50,0.50 key 112"},
        {40, 0, true, "paused=0 table=0 edit=0 pan=0.50,0.50"},
        {46, 127, true, "paused=1 table=0 edit=0 pan=0.50,0.50"},
        {46, 0, true, "paused=0 table=0 edit=0 pan=0.50,0.50"},
        {42, 0, true, "paused=0 table=0 edit=0 pan=0.50,0.50 key 48"},
        {42, 87, true, "paused=0 table=0 edit=0 pan=0.50,0.50 key 65"},
        {42, 127, true, "paused=0 table=0 edit=0 pan=0.50,0.50 key 70"},
        {20, 1, true, "paused=0 table=1 edit=0 pan=0.50,0.50"},
        {20, 0, true, "paused=0 table=0 edit=0 pan=0.50,0.50"},
        {22, 64, true, "paused=0 table=0 edit=1 pan=0.50,0.50"},
        {23, 127, true, "paused=0 table=0 edit=0 pan=1.00,0.50"},
        {24, 0, true, "paused=0 table=0 edit=0 pan=0.50,0.00"},
        {21, 100, true, "paused=0 table=0 edit=0 pan=0.50,0.50 queue[a 1] queue[b 2]"},
        {21, 0, true, "paused=0 table=0 edit=0 pan=0.50,0.50"},
        {25, 1, true, "paused=0 table=0 edit=0 pan=0.50,0.50 queue[x$table]"},
        {45, 127, false, "paused=0 table=0 edit=0 pan=0.50,0.50"},
    };
    for (const MapperRow& row : rows) {
        reset();
        std::lock_guard<RecursiveMutex> guard(app->appLock);
        EXPECT_EQ(app->keyMapper.handle(cc(row.control, row.value)), row.claimed)
            << row.control << "=" << row.value;
        EXPECT_EQ(state(), row.state) << row.control << "=" << row.value;
    }
}
} // namespace
