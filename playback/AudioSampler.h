#pragma once

// The sample player.
class AudioSampler {};
