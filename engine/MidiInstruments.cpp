/*
 * Keeps, for each output port and MIDI channel, the program number last assigned, and turns a
 * channel into the name of what it plays. assignChannels reads a comma list of programs for one
 * port, sends each as a program change, marks the channels past the list unassigned, and raises
 * the count of ports that getName wraps over. getName and getProgram only read that table back:
 * getName maps it onto General MIDI program or percussion names, and getProgram gives the raw
 * number. A separate atomic effect value is stepped within 0..127 by stepEffect. All of this state
 * is static and shared by every caller.
 */
#include "MidiInstruments.h"

#include "platform/ofUtils.h"
#include "playback/MidiOut.h"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace {
// Listed in General MIDI program order, so program p has its name at index p - 1: program 1 is the
// first entry and program 128 the last.
const char* const programNames[] = {"Acoustic Grand Piano",
                                    "Bright Acoustic Piano",
                                    "Electric Grand Piano",
                                    "Honky-tonk Piano",
                                    "Electric Piano 1",
                                    "Electric Piano 2",
                                    "Harpsichord",
                                    "Clavi",
                                    "Celesta",
                                    "Glockenspiel",
                                    "Music Box",
                                    "Vibraphone",
                                    "Marimba",
                                    "Xylophone",
                                    "Tubular Bells",
                                    "Dulcimer",
                                    "Drawbar Organ",
                                    "Percussive Organ",
                                    "Rock Organ",
                                    "Church Organ",
                                    "Reed Organ",
                                    "Accordion",
                                    "Harmonica",
                                    "Tango Accordion",
                                    "Acoustic Guitar (nylon)",
                                    "Acoustic Guitar (steel)",
                                    "Electric Guitar (jazz)",
                                    "Electric Guitar (clean)",
                                    "Electric Guitar (muted)",
                                    "Overdriven Guitar",
                                    "Distortion Guitar",
                                    "Guitar harmonics",
                                    "Acoustic Bass",
                                    "Electric Bass (finger)",
                                    "Electric Bass (pick)",
                                    "Fretless Bass",
                                    "Slap Bass 1",
                                    "Slap Bass 2",
                                    "Synth Bass 1",
                                    "Synth Bass 2",
                                    "Violin",
                                    "Viola",
                                    "Cello",
                                    "Contrabass",
                                    "Tremolo Strings",
                                    "Pizzicato Strings",
                                    "Orchestral Harp",
                                    "Timpani",
                                    "String Ensemble 1",
                                    "String Ensemble 2",
                                    "SynthStrings 1",
                                    "SynthStrings 2",
                                    "Choir Aahs",
                                    "Voice Oohs",
                                    "Synth Voice",
                                    "Orchestra Hit",
                                    "Trumpet",
                                    "Trombone",
                                    "Tuba",
                                    "Muted Trumpet",
                                    "French Horn",
                                    "Brass Section",
                                    "SynthBrass 1",
                                    "SynthBrass 2",
                                    "Soprano Sax",
                                    "Alto Sax",
                                    "Tenor Sax",
                                    "Baritone Sax",
                                    "Oboe",
                                    "English Horn",
                                    "Bassoon",
                                    "Clarinet",
                                    "Piccolo",
                                    "Flute",
                                    "Recorder",
                                    "Pan Flute",
                                    "Blown Bottle",
                                    "Shakuhachi",
                                    "Whistle",
                                    "Ocarina",
                                    "Lead 1 (square)",
                                    "Lead 2 (sawtooth)",
                                    "Lead 3 (calliope)",
                                    "Lead 4 (chiff)",
                                    "Lead 5 (charang)",
                                    "Lead 6 (voice)",
                                    "Lead 7 (fifths)",
                                    "Lead 8 (bass + lead)",
                                    "Pad 1 (new age)",
                                    "Pad 2 (warm)",
                                    "Pad 3 (polysynth)",
                                    "Pad 4 (choir)",
                                    "Pad 5 (bowed)",
                                    "Pad 6 (metallic)",
                                    "Pad 7 (halo)",
                                    "Pad 8 (sweep)",
                                    "FX 1 (rain)",
                                    "FX 2 (soundtrack)",
                                    "FX 3 (crystal)",
                                    "FX 4 (atmosphere)",
                                    "FX 5 (brightness)",
                                    "FX 6 (goblins)",
                                    "FX 7 (echoes)",
                                    "FX 8 (sci-fi)",
                                    "Sitar",
                                    "Banjo",
                                    "Shamisen",
                                    "Koto",
                                    "Kalimba",
                                    "Bag pipe",
                                    "Fiddle",
                                    "Shanai",
                                    "Tinkle Bell",
                                    "Agogo",
                                    "Steel Drums",
                                    "Woodblock",
                                    "Taiko Drum",
                                    "Melodic Tom",
                                    "Synth Drum",
                                    "Reverse Cymbal",
                                    "Guitar Fret Noise",
                                    "Breath Noise",
                                    "Seashore",
                                    "Bird Tweet",
                                    "Telephone Ring",
                                    "Helicopter",
                                    "Applause",
                                    "Gunshot"};
static_assert(std::size(programNames) == 128, "one name for each General MIDI program");

// Only drum notes 35..81 have a name, held at percussionNames[note - 35]. For example, note 38
// gives index 3, "Acoustic Snare".
const int firstDrumNote = 35;
const int lastDrumNote = 81;
const char* const percussionNames[] = {"Acoustic Bass Drum",
                                       "Bass Drum 1",
                                       "Side Stick",
                                       "Acoustic Snare",
                                       "Hand Clap",
                                       "Electric Snare",
                                       "Low Floor Tom",
                                       "Closed Hi Hat",
                                       "High Floor Tom",
                                       "Pedal Hi-Hat",
                                       "Low Tom",
                                       "Open Hi-Hat",
                                       "Low-Mid Tom",
                                       "Hi-Mid Tom",
                                       "Crash Cymbal 1",
                                       "High Tom",
                                       "Ride Cymbal 1",
                                       "Chinese Cymbal",
                                       "Ride Bell",
                                       "Tambourine",
                                       "Splash Cymbal",
                                       "Cowbell",
                                       "Crash Cymbal 2",
                                       "Vibraslap",
                                       "Ride Cymbal 2",
                                       "Hi Bongo",
                                       "Low Bongo",
                                       "Mute Hi Conga",
                                       "Open Hi Conga",
                                       "Low Conga",
                                       "High Timbale",
                                       "Low Timbale",
                                       "High Agogo",
                                       "Low Agogo",
                                       "Cabasa",
                                       "Maracas",
                                       "Short Whistle",
                                       "Long Whistle",
                                       "Short Guiro",
                                       "Long Guiro",
                                       "Claves",
                                       "Hi Wood Block",
                                       "Low Wood Block",
                                       "Mute Cuica",
                                       "Open Cuica",
                                       "Mute Triangle",
                                       "Open Triangle"};
// Keeps the table and the range together: adding or dropping a name without moving the range fails
// to compile.
static_assert(std::size(percussionNames) == lastDrumNote - firstDrumNote + 1,
              "one name for each General MIDI drum note");

// Every entry starts unassigned, so nothing reads a program that was never sent. Built at
// compile time, so it holds before any other static initialiser runs.
constexpr std::array<int, MidiInstruments::maxPorts * 16> allUnassigned() {
    // Zero-filled first, then set to -1 entry by entry, because a constexpr array cannot be
    // brace-filled with -1 in one step.
    std::array<int, MidiInstruments::maxPorts * 16> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = -1;
    return table;
}
} // namespace

// One past the highest port given to assignChannels so far, and 0 before any call. While it is 0,
// getName names no channel, and it also serves as the modulus for wrapping ports.
int MidiInstruments::m_InstrNum = 0;
// Sixteen entries per port, at port * 16 + channel - 1, each holding the program as read or -1
// when unassigned. For example, port 2 channel 10 is entry 41.
std::array<int, MidiInstruments::maxPorts* 16> MidiInstruments::m_Instrs = allUnassigned();
// Starts at 1. Only stepEffect changes it, and it clamps each new value to 0..127.
std::atomic<int> MidiInstruments::m_Effect{1};

void MidiInstruments::assignChannels(int port, MidiOutEx& out, std::string& programs) {
    // A port outside 0..maxPorts-1 changes nothing, not even the count of ports.
    if (port < 0 || port >= maxPorts) {
        std::cout << "ignored instruments of port " << port << std::endl;
        return;
    }
    // Items are trimmed and empty ones are dropped, so later items move up a channel. For example,
    // "1,,33" puts program 1 on channel 1, 33 on channel 2, and -1 on channels 3..16.
    std::vector<std::string> items = ofSplitString(programs, ",", true, true);
    for (int channel = 1; channel <= 16; ++channel) {
        int& entry = m_Instrs[port * 16 + channel - 1];
        // Channels past the list are cleared even if an earlier call set them, and they get no
        // program change.
        if (channel > static_cast<int>(items.size())) {
            entry = -1;
            continue;
        }
        // The number is stored as read, even outside 1..128. getName shows nothing for such a
        // number, but getProgram still returns it.
        entry = ofToInt(items[channel - 1]);
        out.sendProgramChange(channel, entry);
    }
    std::cout << std::endl;
    // The count only grows. Assigning port 3 first makes it 4, while ports 0..2 keep their -1
    // entries, so names wrapped onto those ports stay empty.
    if (m_InstrNum <= port)
        m_InstrNum = port + 1;
}

// Adds step to the effect value and clamps the result to 0..127. For example, 125 stepped by 5
// gives 127, and 3 stepped by -5 gives 0.
void MidiInstruments::stepEffect(int step) {
    int now = m_Effect;
    int next;
    // On failure compare_exchange_weak loads the current value into now, so the step is applied
    // again to a value another thread changed in between. The weak form can also fail spuriously,
    // which the loop covers.
    do
        next = step < 0 ? std::max(0, now + step) : std::min(127, now + step);
    while (!m_Effect.compare_exchange_weak(now, next));
}

// channel is read three ways: 0 means an OSC destination, a negative number means none, and for
// drums it is a note number. Otherwise it is a channel from 1 to 16.
std::string MidiInstruments::getName(int port, int channel, bool drums) {
    const char* name = "";
    // Checked before the count of ports, so {OSC} is shown even before any instruments are
    // assigned.
    if (channel == 0)
        name = "{OSC}";
    else if (channel < 0 || m_InstrNum == 0)
        name = "";
    else if (drums)
        name = channel >= firstDrumNote && channel <= lastDrumNote
                   ? percussionNames[channel - firstDrumNote]
                   : "{DRUMS}";
    else if (channel <= 16) {
        // Ports wrap around the opened ones, as the router routes them.
        int wrapped = ((port % m_InstrNum) + m_InstrNum) % m_InstrNum;
        // The port is wrapped into 0..m_InstrNum-1 first, so a negative port also lands inside the
        // table. For example, with 2 ports, port -1 becomes 1 and port 5 also becomes 1.
        int program = m_Instrs[wrapped * 16 + channel - 1];
        // Unassigned entries (-1) and numbers outside 1..128 leave the name empty.
        if (program >= 1 && program <= 128)
            name = programNames[program - 1];
    }
    // The result is a copy of the table text, or empty when no case matched.
    return name;
}

int MidiInstruments::getProgram(int channelNumber) {
    // The port sits above the low 8 bits and the channel in them. For example, 0x203 gives port 2
    // channel 3.
    int port = channelNumber >> 8, channel = channelNumber & 0xff;
    if (port < 0 || port >= maxPorts || channel < 1 || channel > 16)
        return -1;
    // Returns -1 for a channel with no program, and otherwise the stored number without checking
    // it.
    return m_Instrs[port * 16 + channel - 1];
}
