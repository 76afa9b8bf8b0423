#include "SchedulerCapture.h"

SchedulerCapture::SchedulerCapture() {
    master.waitForThread(true);
}

SchedulerCapture::~SchedulerCapture() {
    master.lock();
    for (NotePlayer* player : master.players)
        delete player;
    master.players.clear();
    master.unlock();
    master.startThread(true, false);
}

std::vector<NotePlayer*> SchedulerCapture::notes() {
    master.lock();
    std::vector<NotePlayer*> list(master.players.begin(), master.players.end());
    master.unlock();
    return list;
}
