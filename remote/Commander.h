#pragma once

#include "LineFile.h"

#include <atomic>
#include <climits>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

class CommanderApp;
class ofxMidiMessage;

// The command file recorder and player: a performance written as one timed command per line
// ("1500 K 112"), replayed later at the same times, and the interpreter of the text commands
// queued for the frame update (the same lines without the time).
//
// Threads: openIn, openOut, both act and the replay run on the main thread only. The recorders
// run on the thread of the action: the main thread, and the MIDI input thread for MIDI
// messages, MIDI-controlled values and the keys MIDI controllers press. `recording` guards the
// recording stream and is innermost; each line is written whole under it. A line recorded while
// the thread holds appLock (through AppLockGuard) is written once the lock is released, so no
// timing thread ever waits on the file. startTime is atomic: the replay moves it while the
// MIDI input thread stamps its lines.
class Commander {
public:
    Commander();
    virtual ~Commander();

    // Starts recording into name, truncated, with the line "0 Z". Refused for the file being
    // replayed. A line that cannot be written is lost whole, and recording goes on once
    // writing works again (see LineFile). writer replaces write(2) in a test.
    void openOut(const std::string& name, LineFile::Writer writer = nullptr);
    // Starts replaying name; a file that cannot be opened leaves the player idle.
    void openIn(const std::string& name);
    // Runs the command-file lines whose time has come; those after a line that begins to load
    // a picture run at a later call, once the picture is in.
    void act();
    // Runs one queued text command.
    void act(const std::string& command);

    // Recorded actions. Virtual so that a test can watch what would be recorded.
    // A loaded picture, tuning or melodies file; nothing for an empty or blank name.
    virtual void image(const std::string& name);
    virtual void scale(const std::string& name);
    virtual void restored(const std::string& name);
    virtual void value(int id, float x, int melodyId);
    virtual void svalue(int id, const std::string& text, int melodyId);
    virtual void select(int melodyId);
    // A click on the picture point x, y.
    virtual void goTo(float x, float y);
    virtual void key(int key);
    // A note or controller message that reached the MIDI input dispatch.
    virtual void midi(const ofxMidiMessage& message);

    CommanderApp* app = nullptr;

private:
    // Reads the next command into nextTime, nextCmd and nextArgs, passing over blank lines;
    // false at the end of the file or at a line without a time and a letter.
    bool readNext();
    // Runs one command; false for a letter the interpreter does not know. shown is what the
    // message about a bad MIDI, click or select line names.
    bool run(char letter, const std::string& args, const std::string& shown);
    // Writes one line: the time, the letter and the fields.
    void record(char letter, const std::string& fields);
    void recordName(char letter, const std::string& name);
    void writeLine(const std::string& line);
    static int now();

    int nextTime = INT_MAX;
    char nextCmd = 0;
    std::string nextArgs;
    std::atomic<int> startTime;
    std::unique_ptr<LineFile> out;
    std::unique_ptr<std::ifstream> in;
    std::string inName;
    std::mutex recording;
};
