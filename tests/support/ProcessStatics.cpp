/*
 * Resets static and global state of the engine, the playback port and the platform between tests.
 * Most values are assigned directly. The splitters are deleted and their list emptied, each chord
 * list is emptied, and the tuning, clock and random source are reset by passing null to their
 * setters.
 */
#include "ProcessStatics.h"

#include "engine/Analyzer.h"
#include "engine/Chord.h"
#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "engine/NoteSplitter.h"
#include "engine/Panning.h"
#include "engine/Scale.h"
#include "platform/ofClock.h"
#include "platform/ofRandom.h"
#include "playback/MidiOut.h"

#include <list>

void resetProcessStatics() {
    Analyzer::lowest = 0;
    Analyzer::highest = 127;
    Analyzer::maxnote = 5000;
    Analyzer::maxpause = 8000;
    // The list owns its splitters; deleting them before clear keeps them from leaking from one
    // test into the next.
    for (NoteSplitter* s : Analyzer::splitters)
        delete s;
    Analyzer::splitters.clear();
    Melody::gtype = 1;
    Melody::historyOn = false;
    Melody::multiPause = true;
    Melody::pauseDuration = 50;
    Melody::echoDelay = 2000;
    Melody::echoVelocity = -6;
    Melody::echoPitch = 0;
    // -1 goes in every instrument slot, with the instrument count at 0.
    MidiInstruments::m_Instrs.fill(-1);
    MidiInstruments::m_InstrNum = 0;
    MidiInstruments::m_Effect = 1;
    MidiOut::selected = 0;
    Scale::loadScale(nullptr);
    DrumKit::numDrumTypes = 0;
    DrumKit::numDrumMelos = 0;
    // Each chord's list is emptied, while the container keeps its entries.
    for (std::list<int>& chord : Chord::chords)
        chord.clear();
    panning.enabled = false;
    panning.offsetX = 0.5f;
    panning.offsetY = 0.5f;
    panning.scale = 2.0f;
    ofSetRandomSource(nullptr);
    ofSetClock(nullptr);
}
