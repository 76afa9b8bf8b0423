/*
 * Checks two exports involving output ports. A Melody written to a MIDI file must put configured
 * controller messages before each note, their values taken from the note's position. In a headless
 * app, the O key must write tconfig.ini with a midis line naming every port and one instruments
 * line for each port.
 */
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "playback/MidiFile.h"
#include "playback/MidiOut.h"
#include "support/HeadlessApp.h"
#include "support/JackTestPort.h"
#include "support/MidiFileReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
using Events = std::vector<MidiTrackEvent>;

// With N and V in ccFlags and two controllers configured for each group on the melody's port,
// every note is preceded by the four controllers, note group first, all with the note's
// position value.
TEST(ExportPorts, ControllersOfTheFlagsBeforeEachNote) {
    JackTestPort port("export");
    ofxIniSettings settings;
    settings.parse("midiout=" + port.name() +
                   "\nmidioutnote=21,24:pos\nmidioutvelo=20,23\nmidioutenve=22\n");
    MidiOut midiOut;
    std::istringstream answers;
    midiOut.console = &answers;
    testing::internal::CaptureStdout();
    midiOut.init(settings);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(MidiOut::num, 1);

    Melody m(3);
    // Pitches 60 and 62 at velocity 100, lasting 4 and 8 ticks, as the delta times in the expected
    // events show.
    m.notes.push_back(new Note(ofVec3f(50, 10), 60, 100, 0, 4));
    m.notes.push_back(new Note(ofVec3f(250, 10), 62, 100, 0, 8));
    m.current = m.notes.begin();
    // The width scales x: 50 of 200 is 50*127/200 = 31.75, which gives 31; x 250 is past the
    // width, which gives 127.
    m.width = 200;
    m.height = 100;
    m.quality = 0;
    m.maxDist = m.minDist = 10;
    m.midiOut = &midiOut;
    // The two low flag bits select the N and V controller groups; their controllers are written
    // note group first, as in the expected list.
    m.ccFlags = 2 | 1;
    MidiFile file;
    testing::internal::CaptureStdout();
    std::string name = m.writeMidi(file);
    testing::internal::GetCapturedStdout();
    std::string folder = makeTempFolder();
    ASSERT_TRUE(file.writeToFile(folder + "/" + name));
    MidiFileReader reader;
    ASSERT_TRUE(reader.parse(readFileBytes(folder + "/" + name))) << reader.error;
    std::filesystem::remove_all(folder);

    // x 50 of 200: 31; x 250 lies beyond the picture: 127.
    Events expected = {
        {0, {0xB0, 21, 31}},  {0, {0xB0, 24, 31}},  {0, {0xB0, 20, 31}},  {0, {0xB0, 23, 31}},
        {0, {0x90, 60, 100}}, {4, {0x80, 60, 0}},   {0, {0xB0, 21, 127}}, {0, {0xB0, 24, 127}},
        {0, {0xB0, 20, 127}}, {0, {0xB0, 23, 127}}, {0, {0x90, 62, 100}}, {8, {0x80, 62, 0}},
    };
    // The first three events and the last are left out of the comparison, so at least four must
    // exist for the slice to be valid.
    ASSERT_GE(reader.events.size(), 4u);
    EXPECT_EQ(Events(reader.events.begin() + 3, reader.events.end() - 1), expected);
}

// Three output ports: the first two with programs, the third with a program on channel 2 only.
class TecConfigPorts : public HeadlessApp {
protected:
    std::string config() const override {
        return "image=a.png\noscListen=39218\nmidiout=" + a.name() + "\nmidiout1=" + b.name() +
               "\nmidiout2=" + c.name() + "\ninstruments=1,2,3\ninstruments1=5,6\n";
    }

    JackTestPort a{"tca"}, b{"tcb"}, c{"tcc"};
};

TEST_F(TecConfigPorts, OneInstrumentsLineForEachPort) {
    ASSERT_EQ(MidiOut::num, 3);
    // Sets program 9 on port 2's second channel; the assertions below still expect instruments2 to
    // be written empty.
    MidiInstruments::m_Instrs[2 * 16 + 1] = 9;
    // The O key writes tconfig.ini into the current folder.
    app->keyPressed('O');

    std::ifstream in("tconfig.ini");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 16u);
    std::string midis = lines[7];
    std::vector<std::string> names;
    // Takes the text after '=' and splits it on commas into one entry per port.
    std::stringstream list(midis.substr(midis.find('=') + 1));
    for (std::string item; std::getline(list, item, ',');)
        names.push_back(item);
    ASSERT_EQ(midis.rfind("midis=", 0), 0u) << midis;
    ASSERT_EQ(names.size(), 3u) << midis;
    // Each entry must contain its port's name rather than equal it.
    EXPECT_NE(names[0].find(a.name()), std::string::npos) << midis;
    EXPECT_NE(names[1].find(b.name()), std::string::npos) << midis;
    EXPECT_NE(names[2].find(c.name()), std::string::npos) << midis;
    EXPECT_EQ(lines[9], "instruments=1,2,3");
    EXPECT_EQ(lines[10], "instruments1=5,6");
    EXPECT_EQ(lines[11], "instruments2=");
    EXPECT_EQ(lines[12], "# OSC host and port");
}
} // namespace
