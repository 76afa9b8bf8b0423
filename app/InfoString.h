#pragma once

#include "platform/ofColor.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// The transient info line. The newest notice replaces the previous one and shows for its
// time; one too long for its room shows in pages (InfoLineLayout::pages), each for that time.
// Routine activity (a peer heard) replaces only routine activity or a notice whose time is
// over, so a notice the performer caused stays readable while peers talk. Published from the
// main thread and the MIDI input thread, read by the frame drawing: the mutex keeps text,
// colour and times together.
class InfoString {
public:
    void publish(const std::string& text, ofColor color, int ms);
    void publishActivity(const std::string& text, ofColor color, int ms);
    // The line to show now, if any: true with the page of the text (the whole text unless
    // pageChars is given) and its colour while the notice has time left and is not empty.
    bool visible(std::string& text, ofColor& color, size_t pageChars = std::string::npos) const;

private:
    void set(const std::string& newText, ofColor newColor, int ms, bool isActivity);

    mutable std::mutex mutex;
    int64_t start = 0;
    int ms = 0;
    // The pages the text was last shown in; until it is shown, one.
    mutable size_t pages = 1;
    bool activity = false;
    std::string text;
    ofColor color;
};
