#include "Gui.h"

#include "app/testApp.h"
#include "engine/Melody.h"

void Gui::updateInstruments(Melody* melody) {
    std::lock_guard<std::mutex> guard(requestLock);
    instrumentsRequested = true;
    instrumentsMelody = melody ? std::optional<int>(melody->id) : std::nullopt;
}

bool Gui::applyUpdate() {
    bool instruments;
    std::optional<int> melodyId;
    {
        std::lock_guard<std::mutex> guard(requestLock);
        instruments = std::exchange(instrumentsRequested, false);
        melodyId = instrumentsMelody;
    }
    if (instruments)
        showInstruments(melodyId && app ? app->controller.getMelody(*melodyId) : nullptr);
    int request = requested.exchange(0);
    if (request != 0)
        refresh((request & forced) != 0);
    return instruments || request != 0;
}
