#pragma once

// The drum player thread.
class DrumPlayer {};
