/*
 * Checks Conditions, a process-wide rule set read from "ruleN=" settings. init replaces the rules
 * and prints each item it ignores. handle feeds either a MIDI control change or a serial byte to
 * the rules, and isActive or find answer per rule id. Each case calls init again and expects the
 * rule to start inactive, so init must clear both the old rules and their activity.
 */
#include "engine/Conditions.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxMidiMessage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
// One input to the rules: a control change, or (control -1) a serial byte.
struct Input {
    // Any negative number here sends value as a serial byte instead, since the loop tests control
    // >= 0.
    int control;
    int value;
};

struct RuleCase {
    const char* config;
    // The id queried, which may differ from the one configured: rule7 queried as 8 must stay
    // inactive.
    int id;
    std::vector<Input> inputs;
    // The melody's activity after each input.
    std::vector<bool> active;
    // What init printed.
    const char* reported;
};

// Only status, control and value are set; every other field keeps its default.
ofxMidiMessage control(int number, int value) {
    ofxMidiMessage message;
    message.status = MIDI_CONTROL_CHANGE;
    message.control = number;
    message.value = value;
    return message;
}

// Per the cases, "midi 20" turns on for a non-zero value and off for 0, while "midi 20 21" turns
// on at any value of 20 and off at any value of 21. Numbers read as hex or octal, so 020 is 16. A
// serial byte turns a rule on when one of its bits is set, so 0x81 matches bit 0 or 7 and 0x02
// matches neither. Bytes outside 0..255 leave the state as it was.
TEST(Conditions, RulesParsedAndActivatedInSequence) {
    const RuleCase cases[] = {
        {"rule3=midi 20", 3, {{20, 127}, {20, 0}, {21, 127}}, {true, false, false}, ""},
        {"rule3=midi 20 21",
         3,
         {{20, 0}, {21, 127}, {20, 5}, {22, 0}},
         {true, false, true, true},
         ""},
        {"rule3=midi 20 20", 3, {{20, 127}, {20, 0}}, {false, false}, ""},
        {"rule3=midi 20 0", 3, {{20, 1}, {20, 0}}, {true, false}, ""},
        {"rule3=midi 0x14", 3, {{20, 9}}, {true}, ""},
        {"rule3= ; midi 020 trailing words ;; ", 3, {{16, 9}}, {true}, ""},
        {"rule5=serial 0; serial 7",
         5,
         {{-1, 0x81}, {-1, 0x02}, {-1, 0x80}},
         {true, false, true},
         ""},
        {"rule5=serial 0x3", 5, {{-1, 4}, {-1, 8}}, {false, true}, ""},
        {"rule5=serial 3", 5, {{-1, 8}, {-1, 256}, {-1, -1}}, {true, true, true}, ""},
        {"rule2=midi; foo 1",
         2,
         {{20, 127}},
         {false},
         "ignored 'midi' cnt=1 tp='midi'\nignored 'foo 1' cnt=2 tp='foo'\n"},
        {"rule2=serial 32;serial -1;serial x",
         2,
         {{-1, 255}},
         {false},
         "ignored 'serial 32' cnt=2 tp='serial'\nignored 'serial -1' cnt=2 tp='serial'\n"
         "ignored 'serial x' cnt=1 tp='serial'\n"},
        {"rule100=midi 20", 100, {{20, 127}}, {false}, ""},
        {"rule7=midi 20", 8, {{20, 127}}, {false}, ""},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.config);
        ofxIniSettings settings;
        // The config is one settings line, and the appended newline ends it.
        settings.parse(std::string(c.config) + "\n");
        std::ostringstream out;
        // The ignored items print here, with cnt giving how many of the type word and number were
        // read.
        Conditions::init(settings, out);
        EXPECT_EQ(out.str(), c.reported);
        EXPECT_FALSE(Conditions::isActive(c.id));
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            const Input& in = c.inputs[i];
            std::ostringstream ignored;
            if (in.control >= 0)
                Conditions::handle(control(in.control, in.value), ignored);
            else
                Conditions::handle(in.value, ignored);
            EXPECT_EQ(Conditions::isActive(c.id), c.active[i]) << "after input " << i;
        }
    }
}

TEST(Conditions, ClaimsAndPrintsAsTheCallersExpect) {
    ofxIniSettings settings;
    settings.parse("rule1=midi 20 21\nrule4=serial 1\nrule6=midi 22\n");
    std::ostringstream out;
    Conditions::init(settings, out);
    ASSERT_NE(Conditions::find(1), nullptr);
    EXPECT_EQ(Conditions::find(2), nullptr);

    std::ostringstream printed;
    EXPECT_TRUE(Conditions::handle(control(21, 0), printed));
    EXPECT_FALSE(Conditions::handle(control(23, 1), printed));
    EXPECT_EQ(printed.str(), "");
    // A serial byte: printed once per rule list; claimed as a list holds a serial rule.
    EXPECT_TRUE(Conditions::handle(2, printed));
    EXPECT_EQ(printed.str(), "2 2 2 ");
    // 300 lies outside the byte range, so it is neither printed nor claimed.
    EXPECT_FALSE(Conditions::handle(300, printed));
    EXPECT_EQ(printed.str(), "2 2 2 ");

    // Controller 41 dumps every rule when its value is not 0, whether or not a rule took it.
    std::ostringstream dumped;
    EXPECT_FALSE(Conditions::handle(control(41, 0), dumped));
    EXPECT_EQ(dumped.str(), "");
    EXPECT_FALSE(Conditions::handle(control(41, 1), dumped));
    // Each rule prints its id, then its type with its on and off controllers (-1 for none) or its
    // bit mask, then its state. "serial 1" shows mask 2, and the byte 2 sent above has that bit
    // set, so act = 1.
    EXPECT_EQ(dumped.str(),
              "1\nmidi(20,21) act = 0\n4\nserial(2) act = 1\n6\nmidi(22,-1) act = 0\n");
}

// A rule line whose items are all ignored still yields a list, found but empty, rather than null.
TEST(Conditions, ListOfBadItemsIsKeptEmpty) {
    ofxIniSettings settings;
    settings.parse("rule2=midi; foo 1\n");
    std::ostringstream out;
    Conditions::init(settings, out);
    const CondRuleList* list = Conditions::find(2);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());
}
} // namespace
