#include "Scale.h"

std::atomic<int> Scale::m_NumNotes{0};

int Scale::getNumNotes() {
    int n = m_NumNotes.load();
    return n != 0 ? n : 12;
}
