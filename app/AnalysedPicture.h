#pragma once

#include "engine/PictureShapes.h"
#include "platform/ofImage.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class Analyzer;

// The picture file read last, decoded and analysed, kept so that a picture checked before it
// is loaded, or loaded again while it is on screen (a melodies file naming the picture in
// use), is decoded and analysed once.
//
// A file counts as unchanged while its path, device, inode, size, modification time and change
// time are those it had when it was read: a rewrite moves its times whatever its size, and a
// save through a new file and a rename gives it a new inode. The same path alone would not do:
// the picture may have been edited meanwhile. File times move in steps of the file system's
// clock (a few ms; 2 s on FAT), so a rewrite soon after a change may leave them as they were:
// a file changed less than `settle` before it was read is read anew every time.
//
// Threads: read runs on the main thread, or on the thread that reads a picture in the background
// (app/PictureLoad), which has the object to itself until it is joined; everything else runs on
// the main thread, the only one that writes the target image.
class AnalysedPicture {
public:
    explicit AnalysedPicture(ofImage& target,
                             std::chrono::milliseconds settle = std::chrono::seconds(2));

    // Makes the file at path the picture read last: decodes it and finds its shapes with the
    // analyser's settings, unless it is that picture already, unchanged. False when it is no
    // picture that may be loaded, or stopped said true before the shapes were found; the
    // picture read before is then kept.
    bool read(const std::string& path, Analyzer& analyzer,
              const std::function<bool()>& stopped = {});
    // Why the last read refused its file, as ofImage::getRefusal says; empty after a read
    // that took it, or of no picture the decoder reads.
    const std::string& refusal() const { return refused; }
    // The shapes of the picture read last.
    const PictureShapes& shapes() const { return found; }
    // Makes the picture read last the target's, unless the target holds it already.
    void install();

private:
    // What tells one state of a file from another.
    struct Stamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        bool operator==(const Stamp& o) const {
            return device == o.device && inode == o.inode && size == o.size &&
                   modifiedNs == o.modifiedNs && changedNs == o.changedNs;
        }
    };
    static bool stampOf(const std::string& path, Stamp& stamp);
    bool holds(const std::string& file, const Analyzer& analyzer) const;

    ofImage& target;
    std::chrono::nanoseconds settle;
    // Whether a picture is kept whose file had settled when it was read.
    bool reusable = false;
    std::string path;
    Stamp stamp;
    int minShapeWidth = 0;
    int minShapeHeight = 0;
    PictureShapes found;
    // Its pixels, until install hands them to the target.
    ofImage decoded;
    bool installed = false;
    std::string refused;
};
