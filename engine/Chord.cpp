/*
 * Fills the static chord table from the settings once and turns one table entry into the offsets a
 * chord mode plays; chordToArray walks the entry forwards or backwards and, for the Random mode,
 * shuffles its result with permutate.
 */
#include "Chord.h"

#include "platform/ofRandom.h"

#include <string>
#include <utility>

std::list<int> Chord::chords[12];

Chord::~Chord() = default;

void Chord::init(ofxIniSettings& settings) {
    for (int root = 0; root < 12; ++root) {
        std::list<int>& chord = chords[root];
        chord.clear();
        std::string text = settings.get("chord" + std::to_string(root), "");
        if (text.size() < 12) {
            chord.push_back(root);
            continue;
        }
        for (int pc = 0; pc < 12; ++pc)
            if (text[pc] != '0' && text[pc] != '.')
                chord.push_back(pc);
    }
}

int chordToArray(const std::list<int>& chord, int* out, int root, int mode) {
    int count = 0;
    // The table holds at most twelve tones; never write past out's room for them.
    auto put = [&](int pc) {
        if (count < 12)
            out[count++] = pc < root ? pc + 12 : pc;
    };
    switch (mode) {
    case 1:
    case 3:
        for (int pc : chord)
            put(pc);
        if (mode == 3)
            permutate(out, count);
        break;
    case 2:
        for (auto it = chord.rbegin(); it != chord.rend(); ++it)
            put(*it);
        break;
    default:
        break;
    }
    return count;
}

void permutate(int* values, int count) {
    for (int n = count - 1; n >= 1; --n) {
        // k lies in 0..n, so each entry swaps with itself or with one before it.
        int k = static_cast<int>(ofRandom(static_cast<float>(n + 1)));
        std::swap(values[n], values[k]);
    }
}
