#pragma once

class Melody;

// The on-screen control panels.
class Gui {
public:
    // Rebuilds the instruments panel for the melody's destination. No panels exist yet.
    void updateInstruments(Melody* /*melody*/) {}
};
