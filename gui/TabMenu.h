#pragma once

// The list overlay of playing or drumming melodies.
class TabMenu {};
