#pragma once

#include "CondRuleList.h"
#include "platform/ofConsole.h"

#include <atomic>
#include <map>
#include <ostream>
#include <string>

class ofxIniSettings;
class ofxMidiMessage;

// The condition rules that let a paused melody play: per melody id ("rule" + id, ids 0..99)
// a list of MIDI controller and serial bit rules; a melody counts as playing while any of its
// rules is active.
//
// Threads: init runs on the main thread at start-up, while the melody player and the serial
// reader may already look rules up. It builds a new table apart and publishes it in one atomic
// step, so a reader sees no table or a whole one; a published table never changes and is kept
// for the life of the process. The rules' states are atomic: handle may run on the MIDI input
// thread, the serial reader thread and the main thread, isActive on any thread. No lock.
class Conditions {
public:
    using Table = std::map<int, CondRuleList>;
    static constexpr int maxId = 99;
    static constexpr int maxBit = 31;
    // A controller that, with a value other than 0, prints every rule.
    static constexpr int dumpControl = 41;

    virtual ~Conditions() = default;

    // Reads the keys "rule0" .. "rule99"; bad items are reported on out and skipped.
    static void init(ofxIniSettings& settings, std::ostream& out = ofConsoleOut());
    // Offers a control change to every MIDI rule; true when any took it. Controller 41 with a
    // value other than 0 then prints every rule on out.
    static bool handle(const ofxMidiMessage& message, std::ostream& out = ofConsoleOut());
    // One serial input byte for every serial rule; bytes outside 0..255 are ignored. True when
    // a list holds a serial rule. The entry point of the serial input.
    static bool handle(int byte, std::ostream& out = ofConsoleOut());
    static bool isActive(int id);
    static void dump(std::ostream& out = ofConsoleOut());
    // The rule list of the melody id; null when it has none.
    static const CondRuleList* find(int id);

private:
    // Builds the rule list of one key's text into list; bad items are reported on out.
    static void parse(const std::string& text, CondRuleList& list, std::ostream& out);
    static Table* table();

    // From melody id to its rule list; null until init publishes the first table.
    static std::atomic<Table*> rules;
};
