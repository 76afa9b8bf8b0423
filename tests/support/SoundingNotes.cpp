/*
 * Counts the notes still sounding per voice in a list of MIDI or OSC messages: one template walks
 * the messages, with a change function giving +1, -1 or 0 and a voice function giving the map key.
 */
#include "support/SoundingNotes.h"

#include <functional>

namespace {
template <typename Message>
std::map<std::pair<int, int>, int>
sounding(const std::vector<Message>& messages, const std::function<int(const Message&)>& change,
         const std::function<std::pair<int, int>(const Message&)>& voice) {
    std::map<std::pair<int, int>, int> count;
    for (const Message& m : messages) {
        int c = change(m);
        // Indexing creates the voice's entry, so every voice seen appears in the map, at 0 when
        // nothing sounds.
        int& n = count[voice(m)];
        // A note-off at count 0 is ignored, so counts never go below 0: off, on, off, off gives 0,
        // 1, 0, 0.
        if (c > 0 || n > 0)
            n += c;
    }
    return count;
}

int oscChange(const ReceivedOsc& m) {
    // A message without both a melody id and a channel counts nothing.
    if (m.numbers.size() < 2)
        return 0;
    return m.address == "/te/note/on" ? 1 : m.address == "/te/note/off" ? -1 : 0;
}

std::pair<int, int> oscVoice(const ReceivedOsc& m) {
    return {m.numbers.empty() ? 0 : static_cast<int>(m.numbers[0]),
            m.numbers.size() < 2 ? 0 : static_cast<int>(m.numbers[1])};
}

int midiChange(const MidiBytes& m) {
    return isMidiNoteOn(m) ? 1 : isMidiNoteOff(m) ? -1 : 0;
}

std::pair<int, int> midiVoice(const MidiBytes& m) {
    return {m.empty() ? 0 : m[0] & 0x0F, m.size() < 2 ? 0 : m[1]};
}
} // namespace

bool isMidiNoteOn(const MidiBytes& m) {
    return m.size() >= 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0;
}

bool isMidiNoteOff(const MidiBytes& m) {
    return m.size() >= 3 && ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0));
}

std::map<std::pair<int, int>, int> soundingMidi(const std::vector<MidiBytes>& messages) {
    return sounding<MidiBytes>(messages, midiChange, midiVoice);
}

std::map<std::pair<int, int>, int> soundingOsc(const std::vector<ReceivedOsc>& messages) {
    return sounding<ReceivedOsc>(messages, oscChange, oscVoice);
}
