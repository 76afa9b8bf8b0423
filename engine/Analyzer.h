#pragma once

// The image analysis; owns the melody list.
class Analyzer {};
