#pragma once

// The command file recorder and player.
class Commander {};
