#pragma once

class Melody;

// The melody collection: selection, solo and navigation.
class Controller {
public:
    // The melody played alone; null when all play. Read by the melody player under appLock.
    Melody* solo = nullptr;
};
