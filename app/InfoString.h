#pragma once

#include "platform/ofColor.h"

#include <cstdint>
#include <mutex>
#include <string>

// The transient info line. The newest text replaces the previous one and shows until its
// expiry. Published from the main thread and the MIDI input thread, read by the frame
// drawing: the mutex keeps text, colour and expiry together.
class InfoString {
public:
    void publish(const std::string& text, ofColor color, int ms);
    // The line to show now, if any: true with its text and colour while now < expiry and the
    // text is not empty.
    bool visible(std::string& text, ofColor& color) const;

private:
    mutable std::mutex mutex;
    int64_t expiry = 0;
    std::string text;
    ofColor color;
};
