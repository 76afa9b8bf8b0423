#pragma once

// The stereo panning state.
class Panning {};
