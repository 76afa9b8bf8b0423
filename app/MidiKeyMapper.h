#pragma once

// Controller buttons, knob and command maps of the MIDI inputs.
class MidiKeyMapper {};
