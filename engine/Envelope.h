#pragma once

// The beat-long volume envelope.
class Envelope {};
