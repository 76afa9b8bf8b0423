#pragma once

#include "platform/ofBitmapStringBatch.h"

#include <string>
#include <vector>

class Controller;

// The list overlay in the top right corner: hidden, the melodies that play or are marked with
// their instruments, or the melodies that drum with their drum parts. Tab steps through the
// three modes; while the list shows, Up and Down step the selection through the listed
// melodies. Other keys go on to the collection.
//
// Threads: control runs on the main thread or the MIDI input thread, always under appLock,
// which guards mode. copy runs on the main thread under appLock and takes what the overlay
// shows; draw runs on the main thread with no lock held and reads only what copy took.
class TabMenu {
public:
    void control(int key);
    void copy();
    // Draws against the right edge of a window width pixels wide; height is not needed.
    void draw(int width, int height);

    Controller* controller = nullptr;

private:
    struct Row {
        std::string text;
        int colour;
        int bar; // height of the volume bar; -1 for none
    };

    // 0 hidden, 1 playing or marked melodies, 2 drumming melodies.
    int mode = 0;
    int shownMode = 0;
    std::vector<Row> rows;
    ofBitmapStringBatch texts;
};
