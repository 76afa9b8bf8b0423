#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// The tuning in force: a scale of any number of steps per octave, loaded from a Scala file.
//
// Threads: loadScale, install and m_ScaleFile belong to the main thread; read touches nothing
// shared, so the main thread calls it before it takes appLock to install what it read.
// midiNoteToScaled, getNumNotes and m_NumNotes may be used from any thread (melody player,
// scheduler, sample player) while a load runs: a load builds the new ratio table completely and
// publishes it in one atomic step, and a reader keeps the table it took alive until it is done
// with it.
class Scale {
public:
    // Largest number of steps per octave a tuning file may state.
    static const int maxNotes = 4096;

    // A tuning file read and checked, not yet in force.
    struct Tuning {
        // False when the file cannot be opened or is not a valid tuning.
        bool valid = false;
        // The file's name; empty for no file and for an invalid one.
        std::string name;
        // Null without steps: for no file, an invalid one or a count of 0.
        std::shared_ptr<const std::vector<double>> ratios;
    };

    // Name of the loaded tuning file; empty when none.
    static std::string m_ScaleFile;
    // Steps per octave of the loaded tuning; 0 when none is loaded (twelve-tone, no bends).
    static std::atomic<int> m_NumNotes;

    // Replaces the tuning with the named Scala file. True on success, and for a null or empty
    // name, which leaves no tuning. False, with no tuning left, when the file cannot be opened
    // or is not a valid tuning (the reason is written to standard output).
    static bool loadScale(const char* name);
    // Whether loadScale would succeed with the named file, leaving the tuning as it is.
    static bool canLoad(const char* name);
    // The first half of loadScale: reads the named file (a null or empty name is a valid
    // tuning without steps); what it reads and why it refuses a line go to log.
    static Tuning read(const char* name, std::ostream& log);
    // The second half: puts a tuning in force, or none for an invalid one. Whether it was valid.
    static bool install(const Tuning& tuning);

    // The MIDI note at or below the pitch of a scale step, and the rest of the pitch in
    // semitones (0 to below 1) as bend. Without a tuning, the step limited to 0..127 and 0.
    static void midiNoteToScaled(int step, int& note, float& bend);

    // Steps per octave every note rule uses: the tuning's, or 12 without one.
    static int getNumNotes();

private:
    using Ratios = std::vector<double>;
    // Ratio of step k + 1 above the octave's base at entry k, in file order; null without a
    // tuning. Read and replaced only through std::atomic_load / std::atomic_store.
    static std::shared_ptr<const Ratios> m_Ratios;

    static std::shared_ptr<const Ratios> parse(std::istream& in, std::ostream& log);
};
