#pragma once

#include <atomic>

#include "Duration.h"
#include "MidiControl.h"
#include "platform/AppLockGuard.h"
#include "platform/ofColor.h"
#include "platform/ofVec3f.h"

#include <iosfwd>
#include <list>
#include <mutex>
#include <string>

class CollectionApp;
class Melody;
class PatternSet;
class ofImage;
class ofxIniSettings;
class ofxMidiMessage;

// The application's handle on the melody collection (the analyser's list): which melody is
// selected, which one plays solo, the collection's key commands and structural edits, the
// melody knob and the status text. The current melody is the solo melody while one is held,
// else the selected one.
//
// Threads: the selection, the solo melody and the list are read and changed under the
// application lock, which every operation here takes itself (it is recursive, so callers that
// hold it already may call in): the key path holds it, while the mouse, the value interface,
// OSC and the frame on the main thread and the knob on the MIDI input thread do not. A
// position handed out stays valid only while the caller holds the lock. The melody player
// reads solo under the same lock.
class Controller {
public:
    using Position = std::list<Melody*>::iterator;

    Controller() = default;
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Reads the quality control, the melody knob, the duration rule, the melodies file to
    // restore and the melodies' echo, rest and history settings.
    void init(ofxIniSettings& settings);
    // Keeps the analysed picture and the application; reports the picture's size and format.
    void setImage(ofImage* image, CollectionApp* app);

    Melody* getCurrentMelody();
    // The first melody with the id; null when none has it.
    Melody* getMelody(int id);
    // Selects the first melody with the id (the solo melody stays); reports an unknown id.
    void setCurrentMelody(int id);
    // The melody whose centre is nearest the mouse; the selected one without a window.
    Position nearestMelody();
    // Selects the next (previous) melody, round the list, whose playing state shares a bit
    // with mask; the selected melody is looked at last, and stays when none matches.
    void prevPlaying(int mask);
    void nextPlaying(int mask);
    // Cuts the sounding note of every melody.
    void stopAll();
    // A click: the selected melody plays on from its note nearest the clicked point.
    void mouse(int x, int y, int button);
    // A double click: selects the melody nearest the mouse (in solo mode a playing one only,
    // which also becomes the solo melody).
    void mouseDbl(int x, int y, int button);
    // One key command of the collection; other keys go to the group edits, then to the
    // selected melody.
    void control(int key);
    // One structural edit of m; false when the key is none. A playing melody is paused for
    // the key and then resumed.
    bool control(Melody* m, int key);
    // The structural edit on every melody of the group; false at the first that refuses it.
    bool controlGroup(int key);
    // The melodies a group command applies to: the selected melody. group holds at least
    // maxGroup entries.
    void getGroup(Melody** group, int& count);
    // Regenerates m with its next rhythm pattern, or with none when reset; it plays on from
    // the new note nearest where it was.
    void nextPattern(Melody* m, bool reset);
    // The quality controller (in the envelope's edit mode) and the melody knob; false for a
    // message neither takes, and for a controller bound to an envelope level.
    bool handle(ofxMidiMessage& message, int sliderIndex, bool editMode);
    // Status text of the current melody with the name of the pitch it last sent, at most 254
    // characters.
    std::string info(float seconds);

    // The melodies file and the routes file, each written to prefix-stamp.txt (the caller's
    // stamp lets the files of one save share their time). The text is gathered under the
    // application lock and written once it is released. A file that cannot be written is
    // reported (console and info line) and gives false. Each write first clears what saves
    // of the same prefix killed half-way left in the folder.
    //
    // The header and one line for each melody that has a channel number or drums.
    bool dumpMelodies(const char* prefix, const std::string& stamp);
    // One melody line; the caller holds the application lock.
    void dumpMelody(Melody* m, std::ostream& out);
    // Restores the named file (null: storedFile) onto the collection, on the main thread with
    // no lock held; the name of the file read, empty when none was read.
    std::string restoreMelodies(const char* name);
    // The picture's size and name, then the route of each melody that sounds.
    bool dumpRoutes(const char* prefix, const std::string& stamp, const char* imageName);

    static constexpr int maxGroup = 1;

    MidiControl qualityControl;
    int meloKnob = 15;
    std::list<Melody*>* melodies = nullptr;
    // Where a removed melody goes to be freed later; null: it only leaves the list, and
    // whoever made it frees it.
    std::list<Melody*>* removedMelodies = nullptr;
    Position current;
    CollectionApp* app = nullptr;
    Melody* solo = nullptr;
    ofImage* image = nullptr;
    PatternSet* patterns = nullptr;
    NoteDuration duration;
    std::string storedFile;
    bool autoplay = false;
    std::atomic<int> qualityValue{0};

private:
    bool hasMelodies() const { return melodies && !melodies->empty(); }
    // appLock, which guards the collection; none without an application.
    RecursiveMutex* collectionLock();
    void publish(const std::string& text, ofColor color);
    // Fills the melody's MIDI file under the lock; the file is written, and the outcome
    // shown, once appLock is released.
    void exportMidi(Melody* m);
    void reportSolo();
    void highlightSelected(int frames);
    void selectPrevious();
    void selectNext();
    void searchUp(int mask);
    void searchDn(int mask);
    void removeSelected();
    bool applyEdit(Melody* m, int key);
    void selectByKnob(int value);
    // Writes prefix-stamp.txt, after clearing the leftovers of killed saves of the prefix.
    bool writeStamped(const char* prefix, const std::string& stamp, const std::string& text);
    // The picture's colour at the truncated point as 65536 red + 256 green + blue; 0 off it.
    int colourAt(const ofVec3f& point);
};
