#pragma once

// The MIDI output router.
class MidiOut {};
