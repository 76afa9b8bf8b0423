/*
 * Holds the scheduler thread through waitForThread for as long as the object lives; clear and
 * notes touch master.players only under master's lock, and notes returns a copy.
 */
#include "SchedulerCapture.h"

SchedulerCapture::SchedulerCapture() {
    master.waitForThread(true);
}

SchedulerCapture::~SchedulerCapture() {
    clear();
    master.startThread(true, false);
}

void SchedulerCapture::clear() {
    master.lock();
    for (NotePlayer* player : master.players)
        delete player;
    master.players.clear();
    master.unlock();
}

std::vector<NotePlayer*> SchedulerCapture::notes() {
    master.lock();
    std::vector<NotePlayer*> list(master.players.begin(), master.players.end());
    master.unlock();
    return list;
}
