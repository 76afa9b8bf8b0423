#pragma once

// The 128-slot drum cycle.
class DrumKit {};
