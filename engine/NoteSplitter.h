#pragma once

#include <list>
#include <string>

// One rule of the split edit: the scale-step offsets of the notes inserted before a split
// note, and the rule's weight when one is chosen (0 or below: never chosen).
class NoteSplitter {
public:
    // Parses "interval,interval,...:probability"; a text of another form is reported and
    // gives a splitter with no intervals and probability 0.
    explicit NoteSplitter(const std::string& text);

    std::list<int> intervals;
    float probability = 0;
};
