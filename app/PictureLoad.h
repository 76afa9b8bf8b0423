#pragma once

#include "platform/ofThread.h"

#include <atomic>
#include <string>

class AnalysedPicture;
class Analyzer;

// Reads a picture file (decodes it and finds its shapes, AnalysedPicture::read) on a thread of
// its own ("PictureLoad"), so that the frames go on while a large picture is analysed.
//
// Threads: start, isBusy, isDone, take and stop run on the main thread, the read on the load's
// thread. From start until take or stop has joined that thread, the picture and the analyser's
// working pictures belong to it: the main thread leaves them alone meanwhile (the application
// holds its input and commands while `testApp::loading` is set). The join hands them back.
class PictureLoad : public ofThread {
public:
    PictureLoad(AnalysedPicture& picture, Analyzer& analyzer);
    // Stops a read still going and joins its thread.
    ~PictureLoad() override;

    // Begins reading the file at path into the picture; nothing when a read is still busy.
    void start(const std::string& path);
    // A read was started and not yet taken or stopped.
    bool isBusy() const { return busy; }
    // The read has ended: take will not wait.
    bool isDone() const { return busy && hasEnded(); }
    // Waits for the read to end and joins its thread; whether the picture was read.
    bool take();
    // Asks the read to end at its next step and joins its thread. The picture read before
    // stays the picture read last.
    void stop();
    // The same, for a process on its way out: a read that has not ended within ms (the
    // contour search of a large photograph does not look up until its threshold is done) is
    // let go on alone rather than waited for.
    void stopWithin(int ms);

private:
    void threadedFunction() override;

    AnalysedPicture& picture;
    Analyzer& analyzer;
    // Set before the thread starts, read by it.
    std::string path;
    // Main thread only.
    bool busy = false;
    std::atomic<bool> read{false};
};
