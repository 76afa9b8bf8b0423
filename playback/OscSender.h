#pragma once

// The OSC output targets.
class OscSender {};
