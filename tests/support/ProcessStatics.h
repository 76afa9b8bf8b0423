#pragma once

// Puts every process-wide value that tests change back to what the program starts with: the
// pitch range and duration caps, the note splitters, the generator and melody switches, the
// echo settings, the instrument table and effect controller, the selected MIDI port, the
// tuning, the drum types and drum melodies, the chords, the panning listener, and the clock and
// random source (back to the system's). A fixture calls it where its tests begin and end, and
// sets what it needs otherwise after it.
void resetProcessStatics();
