#pragma once

// The melody player thread.
class MidiPlayer {};
