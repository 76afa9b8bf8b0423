/*
 * Runs AnalysedPicture::read on its own thread, with busy marking a read that was started and not
 * yet joined.
 */
#include "app/PictureLoad.h"

#include "app/AnalysedPicture.h"

PictureLoad::PictureLoad(AnalysedPicture& picture, Analyzer& analyzer)
    : picture(picture), analyzer(analyzer) {
    setThreadName("PictureLoad");
}

PictureLoad::~PictureLoad() {
    stop();
}

void PictureLoad::start(const std::string& file) {
    // A second start while busy is dropped rather than queued.
    if (busy)
        return;
    path = file;
    read = false;
    busy = true;
    startThread();
}

bool PictureLoad::take() {
    // false lets the read finish instead of asking it to end.
    waitForThread(false);
    busy = false;
    return read;
}

void PictureLoad::stop() {
    waitForThread(true);
    busy = false;
}

void PictureLoad::stopWithin(int ms) {
    waitForThreadWithin(ms);
    busy = false;
}

void PictureLoad::threadedFunction() {
    // The read asks this predicate whether to give up; it turns true once stop clears the running
    // flag.
    read = picture.read(path, analyzer, [this] { return !isThreadRunning(); });
}
