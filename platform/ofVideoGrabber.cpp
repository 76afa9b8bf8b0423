/*
 * Feeds camera pictures, or an image sequence, to the frame loop through a single hand-over slot.
 * initGrabber opens the device and starts the capture thread. The capture thread waits while the
 * slot is full, then reads and converts a picture without the mutex held, and fills the slot under
 * the mutex. update, on the owner's thread, swaps the slot into pixels and empties it. Every
 * change to slotFull or capturing notifies `changed`. close clears capturing, joins the thread and
 * releases the device, and the destructor relies on it.
 */
#include "ofVideoGrabber.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <filesystem>
#include <iostream>

ofVideoGrabber::~ofVideoGrabber() {
    close();
}

bool ofVideoGrabber::initGrabber(int w, int h, bool /*useTexture*/) {
    // A second initGrabber first stops the previous thread and device before reusing them.
    close();
    if (sequence.empty()) {
        // Opening a missing device would only fail after OpenCV has tried its way: say so now.
        std::string path = "/dev/video" + std::to_string(deviceId);
        if (!std::filesystem::exists(path)) {
            if (verbose)
                std::cout << "ofVideoGrabber: no camera at " << path << std::endl;
            return false;
        }
        device.open(deviceId, cv::CAP_V4L2);
        if (device.isOpened()) {
            device.set(cv::CAP_PROP_FRAME_WIDTH, w);
            device.set(cv::CAP_PROP_FRAME_HEIGHT, h);
            // Only the newest picture is wanted, not a queue of old ones.
            device.set(cv::CAP_PROP_BUFFERSIZE, 1);
        }
    } else {
        device.open(sequence, cv::CAP_IMAGES);
    }
    if (!device.isOpened()) {
        if (verbose)
            std::cout << "ofVideoGrabber: cannot open "
                      << (sequence.empty() ? "/dev/video" + std::to_string(deviceId) : sequence)
                      << std::endl;
        return false;
    }
    capturing = true;
    thread = std::thread(&ofVideoGrabber::capture, this);
    return true;
}

void ofVideoGrabber::capture() {
    cv::Mat frame, rgb;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Wakes when update empties the slot or close clears capturing, so at most one picture
            // is ever waiting.
            changed.wait(lock, [this] { return !slotFull || !capturing; });
            if (!capturing)
                return;
        }
        // A failed read, at the end of a sequence or on losing the camera, ends capturing.
        if (!device.read(frame))
            break;
        // An empty picture or one of an odd format carries nothing to follow.
        if (frame.empty() || frame.type() != CV_8UC3)
            continue;
        // OpenCV delivers blue first; getPixels promises red first.
        cv::cvtColor(frame, rgb, cv::COLOR_BGR2RGB);
        std::lock_guard<std::mutex> lock(mutex);
        // One picture is rows × cols × 3 bytes, for example 921600 for 640 × 480.
        slot.assign(rgb.data, rgb.data + rgb.total() * 3);
        slotWidth = rgb.cols;
        slotHeight = rgb.rows;
        slotFull = true;
        changed.notify_all();
    }
    if (verbose)
        std::cout << "ofVideoGrabber: no more pictures" << std::endl;
    std::lock_guard<std::mutex> lock(mutex);
    // With capturing cleared, a waitForFrame returns false at once rather than waiting out its
    // timeout.
    capturing = false;
    changed.notify_all();
}

void ofVideoGrabber::update() {
    std::lock_guard<std::mutex> lock(mutex);
    frameNew = slotFull;
    if (!slotFull)
        return;
    // The swap gives the slot the previous buffer, whose capacity the next assign can reuse.
    pixels.swap(slot);
    width = slotWidth;
    height = slotHeight;
    slotFull = false;
    changed.notify_all();
}

bool ofVideoGrabber::waitForFrame(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    // The trailing slotFull check separates a picture that is ready from a capture that has ended.
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return slotFull || !capturing;
    }) && slotFull;
}

void ofVideoGrabber::close() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The notify frees the capture thread from its wait; a read already in progress still
        // finishes before the join returns.
        capturing = false;
        changed.notify_all();
    }
    if (thread.joinable())
        thread.join();
    device.release();
    // No picture from before close is taken by update after a reopen.
    slotFull = false;
}
