#pragma once

#include "Note.h"
#include "SenderSet.h"
#include "ThroughRoute.h"
#include "platform/ofColor.h"
#include "platform/ofRectangle.h"
#include "platform/ofVec3f.h"
#include "platform/ofxMidiMessage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class DrumInfo;
class MidiFile;
class NoteDuration;
class Ptrn;

// One shape of the picture turned into a looping note list, with how it is played.
// No lock of its own: it is stepped, generated and drawn under the application lock.
class Melody {
public:
    enum Destination {
        DEST_MIDI = 0,
        DEST_OSC = 1,
        DEST_MIDI_OSC = 2,
        DEST_SERIAL = 3,
        DEST_AUDIO = 4
    };

    explicit Melody(int id);
    virtual ~Melody();
    Melody(const Melody&) = delete;
    Melody& operator=(const Melody&) = delete;

    // A new melody from this one's shape and settings, with no notes yet; null when the shape
    // has no extent around its centre. Marks this melody as copied.
    Melody* copy(int newId);
    // Sets centre and origin, the distances from the outline to the centre, the dynamic and
    // the colour.
    void setCenter(ofVec3f& center, ofColor color);
    // Keeps only the notes at a local extreme of distance from the centre.
    void extreme();
    // Deletes all notes; the caller sets current again.
    void clear();
    // The outputs selected by dest.
    SenderSet& getSenderSet();

    // Rebuilds the notes from the outline: pitch from each point's height in a picture of
    // width x height; durations and velocities from the pattern when it has items, else from
    // the generator type gtype (with the duration rule for "all" and "vert"; null skips it).
    void generate(int width, int height, Ptrn* pattern, NoteDuration* duration);
    // One note per outline point, with random durations.
    void generateAllPoints(int width, int height);
    // One note per vertical run of two or more outline points.
    void generateVert(int width, int height);
    // Durations from the direction of the step into each note: 1 tick leftwards to 16
    // rightwards.
    void gravityDurations();
    // Caps notes at Analyzer::maxnote and rests at Analyzer::maxpause ticks.
    void limitDurations();
    // The step, or (with a chance of quality percent) the major-triad tone it pulls to.
    int harmonize(int step);

    // What the melody shows of itself. Main thread only: the texts returned as pointers live in
    // a static buffer of each function, valid until its next call. Its shape on the screen is
    // drawn by MelodyShape.
    //
    // One frame of the highlight, under the application lock: counts it down and says whether
    // it still lasts, in which case the melody is drawn white this frame.
    bool stepHighlight();
    // The status line; seconds is the loop length.
    std::string info(float seconds);
    // The output's name: the program name of a MIDI channel, "OSC n", "SER", "AUDIO" or
    // "undefined".
    std::string instrInfo();
    // Drum type and hits per cycle, as "name[hits]"; empty without a drum part.
    std::string drumInfo();
    // Names of a Destination and of a chord mode; empty for values outside them.
    static std::string getDestName(int dest);
    std::string getDestName();
    static std::string getChordName(int mode);
    std::string getChordName();
    // The letters L, N, K, V, U of the set ccFlags bits 4, 2, 8, 1, 16; out holds at least 6.
    void ccFlagsInfo(char* out);
    // The router's label of a controller group of this melody's channel; empty without router.
    std::string getCCLabel(int group);

    // One step, once per tick (melody player thread, under appLock): counts the current note
    // down and, when the next note becomes current, sends the controllers of ccFlags and hands
    // its tone, echo repeats or chord tones to the scheduler. defaultChannel is the channel
    // number used while instrument is unset; envelopeValue the envelope factor; tickMs the
    // tick; synchLevel the weight 1..4 of the moment, which a note's synlev may wait for. True
    // when a new note, a rest included, became current.
    bool playNext(int defaultChannel, float envelopeValue, int tickMs, int synchLevel);
    // The countdown of playNext: true when a new note became current.
    bool advance(int synchLevel);
    // The note after the current one in playing order (before it when reversed), round the
    // loop; null without notes.
    Note* getNextNote();
    // Ends the countdown of the note (the current note for null); notes already scheduled
    // sound on.
    void stop(Note* note);
    // Sends one controller group value (1 velocity, 2 note position, 4 envelope, 8 track),
    // kept within 0..127, to the MIDI controllers of the group or as a serial control byte,
    // as dest says.
    void sendControl(int channel, int group, int value);

    // Bits: 1 playing (not paused, or a condition rule is active), 2 drumming, 4 marked.
    // getPlayingState, isDrumming and getNextNote only read, also from the main thread.
    int getPlayingState();

    // Key commands and edits. Edits that add or delete notes run under the application lock;
    // a melody without notes is left as it is by every edit that needs one.
    //
    // Most notes the edits that add notes (keys s and z) let a melody grow to: far above what
    // a shape of a picture of the usual sizes gives, low enough that a stored history of those
    // keys replays in seconds however long it is.
    static constexpr size_t maxNotes = 10000;

    // One key of the melody; true when the key is one of its commands.
    bool control(int key);
    // A drum part with at least one hit per cycle.
    bool isDrumming();
    // Whether c is a channel number this melody can take: -1 (none), or a MIDI channel 1..16
    // (0 for OSC) in the low byte; the sample player takes any low byte as its folder.
    bool takesChannel(int c) const;
    // Appends the key to the history when history is on and the key is one that is stored.
    void storeKey(int key);
    // Position of the current note in the list; the note count when there is none.
    int getCurrentIdx();
    // Makes the note at index current; an index outside the list is taken to its nearest end.
    void setCurrentIdx(int index);
    // Folds every run of three notes into its first.
    void merge();
    // Deletes every second note.
    void reduce();
    // Puts before each note one note for every interval of a splitter, which share the note's
    // duration. False, changing nothing, when it could take the melody past maxNotes.
    bool split();
    // Deletes every rest; the first note becomes current. A melody of rests alone keeps them,
    // so that it still has a loop to play.
    void removePauses();
    // The rest key: rests before every sixth note (multiPause), or one rest before the current
    // note. False, changing nothing, without notes or when it would take the melody past
    // maxNotes.
    bool addPauses();
    // Pads the loop towards total ticks with one rest after the longest note.
    void addPauses(int64_t total);
    void countDurations() { totalDur = sumDurations(); }
    // Moves the centre and the notes; each note takes the pitch of its new height, within the
    // configured pitch range.
    void moveTo(ofVec3f& newCenter);
    // Makes the note nearest the picture point current (of equals the first).
    void goTo(float x, float y);
    // Destination and chord mode by name; other names change nothing.
    void setDest(std::string name);
    void setChord(std::string name);
    // Clears the bits when any of them is set, else sets them.
    void toggleCCflag(int bits);
    void setDynamic(float value);

    // Side outputs, sent at once from the calling thread; none changes the melody.
    //
    // "/te/track/on" with the position, and "/te/track/off", to the OSC targets (main thread).
    void startTrackOsc();
    void stopTrackOsc();
    // One drum hit at level 0..127 (drum player thread, under appLock and the drum kit's
    // mutex): "/te/drum" to the OSC targets when dest is OSC, else a scheduled note of offset
    // ms delay on instrument, or on the drum channel of port while instrument is unset. On a
    // channel other than a drum channel it is the pitch of the centre's height instead of note.
    void sendDrum(int port, int note, float level, float offset, float duration);
    // A note or controller played on a MIDI input, passed on with the melody's volume (MIDI
    // input thread, under appLock). channel: the channel number, 0 for OSC only. Notes go to
    // OSC for channel 0 or an OSC dest, and to MIDI for a MIDI dest; controllers to MIDI only.
    void midiThrough(int channel, MidiStatus status, int data1, int data2);
    // Where midiThrough sends a note on channel, and the velocity it gives a note-on of
    // velocity (the melody's volume applied, within 0..127); under appLock.
    ThroughRoute throughRoute(int channel) const;
    int throughVelocity(int velocity) const;
    // An envelope-shaping controller of the MIDI input (MIDI input thread): "/te/adsr", and for
    // types 1 to 4 (attack, decay, sustain level, release) the value scaled to 0..127 on the
    // controller group L, N, V or K.
    void sendADSR(int type, int value);
    // Six values read from the picture (main thread): "/te/adsr/all" only.
    void sendADSR(int a, int b, int c, int d, int e, int f);
    // The MIDI export (main thread, under appLock, which guards the notes): fills file with
    // one pass over the notes in list order, each with the pitch and velocity rules of
    // playNext but no envelope, echo, chord, legato or sync wait, every note starting as the
    // one before ends. Returns the name to write it under, "melody_<id>-<%Y%m%d-%H%M%S>.mid";
    // the caller writes the file once appLock is released.
    std::string writeMidi(MidiFile& file);

    // In 64 bits: a melody of many long notes lasts longer than an int counts.
    int64_t sumDurations() const;
    bool hasNotes() const { return !notes.empty(); }

    // A number that changes with every edit of what the melody's shape shows (its outline
    // points, its notes, their points, velocities and beats, its centre and origin) and that no
    // other melody ever has, so the frame redraws a shape only when this number changed. Every
    // edit here calls shapeEdited; code that sets those fields itself must call it too. Both
    // run under the application lock; the number is atomic so that no reader sees it torn.
    uint64_t shapeStamp() const { return stamp.load(std::memory_order_relaxed); }
    void shapeEdited();

    DrumInfo* drumState = nullptr;
    int id;
    int originId = -1;
    bool copied = false;
    int quality = 50;
    int highlight = 0;
    std::vector<ofVec3f> points;
    std::list<Note*> notes;
    std::list<Note*>::iterator current;
    int instrument = -1;
    bool paused = true;
    bool marked = false;
    bool maxVelocity = false;
    bool drumMode = false;
    bool effect = false;
    bool modWheel = false;
    bool portamento = false;
    int chordMode = 0;
    int64_t totalDur = 0;
    bool reverse = false;
    int veloOffset = 0;
    float legato = 1.0f;
    std::string history;
    int ccFlags = 0;
    ofRectangle rect;
    ofVec3f origin;
    ofVec3f center;
    ofColor color;
    float maxDist = 0;
    float minDist = 1e30f;
    int width = 0;
    int height = 0;
    int dest = DEST_MIDI;
    SenderSet senderSet;
    int echo = 0;
    float dynamic = 0.5f;
    int patternIdx = 0;
    Ptrn* pattern = nullptr;
    MidiOut* midiOut = nullptr;
    OscSender* osc = nullptr;
    SerialSender* serial = nullptr;
    AudioSampler* audio = nullptr;

    static int gtype;
    static std::string storedKeys;
    static bool historyOn;
    static bool multiPause;
    static int pauseDuration;
    static int echoDelay;
    static int echoVelocity;
    static int echoPitch;

private:
    std::atomic<uint64_t> stamp;
    // Whether an edit of the key may add that many notes. The first key refused after one that
    // was not writes one "ignored" line.
    bool mayGrowBy(size_t added, char key);
    bool growthRefused = false;
    // The velocity factor of the note's distance from the centre, as dynamic asks.
    float dynamicFactor(const Note* n) const;
    // The key commands that are more than one statement.
    void setChannel(int channel, bool drums);
    void toggleModWheel();
    void togglePortamento();
    void toggleEffect();
    void moveBy(float dy);
    void togglePause();
};

// Deletes the note when it is a rest, and says so.
bool pauseNote(Note* note);
