#pragma once

// The on-screen control panels.
class Gui {};
