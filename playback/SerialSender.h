#pragma once

// The serial output and input.
class SerialSender {};
