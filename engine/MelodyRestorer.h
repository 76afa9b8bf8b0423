#pragma once

#include <map>
#include <string>
#include <vector>

class CollectionApp;
class Controller;
class Melody;
class MelodyLine;

// One pass of restoring a melodies file onto the collection, line by line: the header loads
// the picture, tuning and tempo; each melody line makes its copy, finds its melody, replays
// its key history and applies its settings through the application's own key handling and
// value interface.
//
// Threads: main thread only. It holds no lock across a line: the operations it calls take
// appLock themselves, and it takes it only to look at or extend the list, and across setting
// a rest's note index and pressing its key, so that the melody player cannot step between. Its
// search position is a count of melodies, so a melody removed meanwhile leaves nothing dangling.
class MelodyRestorer {
public:
    MelodyRestorer(Controller& controller, CollectionApp& app);

    // Whether every picture and tuning the header of the file's lines names can be loaded,
    // tried without changing anything; reports the first that cannot. Asked before any line.
    bool canLoad(const std::vector<std::string>& lines);
    // One line of the file, without its line end, in file order. False when the file's picture
    // or tuning cannot be loaded: the lines that follow belong to another picture.
    bool line(const std::string& text);

private:
    bool header(const std::string& key, const std::string& value);
    bool refuse(const std::string& name);
    void melodyLine(const std::string& text);
    void makeCopy(int id, int parentId);
    // Whether a melody with the id lies at or after the search position, which moves to it (or
    // to the end for good when there is none). Registers it when it is no copy.
    bool find(int id);
    void replay(const MelodyLine& line);
    void applySettings(const MelodyLine& line);
    void applyItem(int id, const std::string& key, const std::string& value);
    void applyNumbers(const MelodyLine& line);
    // Gives the melody the channel number when it can take it; else says so on the console.
    void setChannel(int id, int channel);
    // Presses the key when the flag of the melody (its playing bit for null) is not wanted.
    void setState(int id, bool Melody::*flag, bool wanted, int key);
    void press(int key);

    Controller& controller;
    CollectionApp& app;
    size_t position = 0;
    bool atEnd = false;
    // Melodies that are no copies, by the id of their line; null for a parent not found.
    std::map<int, Melody*> parents;
    bool inHeader = true;
};
