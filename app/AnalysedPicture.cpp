/*
 * Keeps one decoded and analysed picture, and decides whether a new read can reuse it. read first
 * asks holds, which compares the path, the analyser's minimum shape sizes and a fresh stat stamp.
 * Failing that, read stamps the file, decodes it and finds its shapes, and only then overwrites
 * the kept state, so a refused or stopped read leaves the old picture as it was. install later
 * hands the decoded pixels to the target, once per read.
 */
#include "app/AnalysedPicture.h"

#include "engine/Analyzer.h"

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace {
int64_t nanoseconds(const timespec& t) {
    // Seconds and nanoseconds are folded into one count: tv_sec 3 with tv_nsec 500 gives
    // 3000000500.
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

AnalysedPicture::AnalysedPicture(ofImage& target, std::chrono::milliseconds settle)
    : target(target), settle(settle) {}

bool AnalysedPicture::stampOf(const std::string& file, Stamp& stamp) {
    struct stat status;
    // On failure the stamp is left as it was; read then marks the picture as not reusable.
    if (stat(file.c_str(), &status) != 0)
        return false;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedNs = nanoseconds(status.st_mtim);
    stamp.changedNs = nanoseconds(status.st_ctim);
    return true;
}

bool AnalysedPicture::holds(const std::string& file, const Analyzer& analyzer) const {
    Stamp now;
    // The cheap comparisons come first, and stat runs last; a file that can no longer be stat'ed
    // never counts as held.
    return reusable && file == path && analyzer.minShapeWidth == minShapeWidth &&
           analyzer.minShapeHeight == minShapeHeight && stampOf(file, now) && now == stamp;
}

bool AnalysedPicture::read(const std::string& file, Analyzer& analyzer,
                           const std::function<bool()>& stopped) {
    // Cleared first, so a reused picture or a stopped read reports no refusal.
    refused.clear();
    if (holds(file, analyzer))
        return true;
    int64_t readAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // Stamped before it is decoded: a change while it is read shows as a change next time.
    Stamp before;
    bool stamped = stampOf(file, before);
    ofImage picture;
    if (!picture.loadImage(file)) {
        refused = picture.getRefusal();
        return false;
    }
    PictureShapes shapes = analyzer.findShapes(picture, stopped);
    // A stop after analysis throws the new result away before any kept field is touched.
    if (stopped && stopped())
        return false;
    decoded.takePixels(picture);
    installed = false;
    found = std::move(shapes);
    path = file;
    stamp = before;
    minShapeWidth = analyzer.minShapeWidth;
    minShapeHeight = analyzer.minShapeHeight;
    // Both sides are nanoseconds since the epoch. With settle 2 s, a file last changed at t and
    // read at t+1 s is not reusable; read at t+3 s, it is.
    reusable =
        stamped && std::max(before.modifiedNs, before.changedNs) + settle.count() <= readAtNs;
    return true;
}

void AnalysedPicture::install() {
    // Repeated calls after one read hand nothing over a second time.
    if (installed)
        return;
    target.takePixels(decoded);
    installed = true;
}
