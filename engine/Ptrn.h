#pragma once

#include <list>
#include <string>

// One step of a rhythm pattern.
struct PtrnItem {
    int velo = 0;    // velocity of the notes made from this item (clamped to 0..127 when used)
    int divisor = 0; // a note made from this item lasts 32 / divisor ticks
    int index = 0;   // position of the item in its pattern, 0 for the first
};

// A rhythm pattern: a named cyclic list of (divisor, velocity) items. The read position
// belongs to the pattern, so melodies generated one after another continue where the
// previous one stopped. Advanced only under the application lock.
class Ptrn {
public:
    // Parses "name:divisor,velo;divisor,velo;..." and echoes what was understood.
    explicit Ptrn(std::string text);
    virtual ~Ptrn();
    Ptrn(const Ptrn&) = delete;
    Ptrn& operator=(const Ptrn&) = delete;

    // The item at the read position, which then moves on cyclically; null without items.
    PtrnItem* getNext();
    bool isEmpty() const { return items.empty(); }

    std::list<PtrnItem*> items;
    std::list<PtrnItem*>::iterator next;
    char name[100];
};
