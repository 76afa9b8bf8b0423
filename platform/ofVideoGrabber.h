#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/videoio.hpp>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A camera on OpenCV's V4L2 capture, or an image sequence ("frame_%02d.png") in its place.
// A capture thread of its own reads the pictures, so the frame loop never waits on the device:
// it reads one picture, hands it over and reads the next only once that one has been taken.
//
// Threads: setVerbose, setDeviceID, setSequence and initGrabber run on the owner's thread
// before capturing starts; update, getPixels, getWidth, getHeight and isFrameNew on the
// owner's thread afterwards; the capture thread writes only the hand-over slot. `mutex` guards
// the slot (`slot`, `slotFull`, `capturing`) and is innermost: nothing is taken while it is
// held, and the capture thread does its device reads and console output without it.
class ofVideoGrabber {
public:
    ofVideoGrabber() = default;
    ~ofVideoGrabber();
    ofVideoGrabber(const ofVideoGrabber&) = delete;
    ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

    void setVerbose(bool on) { verbose = on; }
    void setDeviceID(int id) { deviceId = id; }
    // Reads this image sequence (an OpenCV pattern such as "dir/frame_%02d.png") instead of
    // the camera.
    void setSequence(const std::string& pattern) { sequence = pattern; }
    // Opens the camera (or sequence) asking for that picture size and starts capturing; false
    // at once when there is no such camera or it cannot be opened. The texture is always made
    // by whoever draws the pixels.
    bool initGrabber(int width, int height, bool useTexture = true);
    // Takes the picture the capture thread has handed over, if any.
    void update();
    // Whether the last update took a new picture.
    bool isFrameNew() const { return frameNew; }
    // The last picture taken: rows of width * 3 bytes, red first; null before the first.
    const unsigned char* getPixels() const { return pixels.empty() ? nullptr : pixels.data(); }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // Waits up to timeoutMs until a picture is ready for update; false when none comes (the
    // sequence has ended or the camera stopped).
    bool waitForFrame(int timeoutMs);
    void close();

private:
    void capture();

    bool verbose = false;
    int deviceId = 0;
    std::string sequence;
    cv::VideoCapture device;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<unsigned char> slot;
    int slotWidth = 0, slotHeight = 0;
    bool slotFull = false;
    bool capturing = false;

    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    bool frameNew = false;
};
