#include "Analyzer.h"

#include "Melody.h"
#include "NoteSplitter.h"
#include "platform/ofImage.h"
#include "platform/ofRandom.h"
#include "platform/ofUtils.h"
#include "platform/ofxIniSettings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

int Analyzer::lowest = 0;
int Analyzer::highest = 127;
int Analyzer::maxnote = 5000;
int Analyzer::maxpause = 8000;
std::vector<NoteSplitter*> Analyzer::splitters;
std::atomic<int> Analyzer::analyses{0};

namespace {
// The splitters live as long as the process; this frees them at its end.
struct SplitterRelease {
    ~SplitterRelease() {
        for (NoteSplitter* s : Analyzer::splitters)
            delete s;
        Analyzer::splitters.clear();
    }
} splitterRelease;
} // namespace
ofxCvContourFinder Analyzer::cf;

namespace {
constexpr int passes = 4;
constexpr int thresholdStep = 51;
constexpr int minContourArea = 10;
constexpr int contoursPerPass = 10;

// Whether some outline point lies off the centroid: the melody's largest distance from its
// centre (Melody::setCenter) is then above 0.
bool spreads(const PictureShape& shape) {
    return std::any_of(shape.points.begin(), shape.points.end(), [&](const ofVec3f& p) {
        return ofVec3f(p.x, p.y, 0).distance(shape.centroid) > 0;
    });
}

} // namespace

Analyzer::~Analyzer() {
    deleteMelodies();
}

void Analyzer::deleteMelodies() {
    for (std::list<Melody*>* list : {&melodies, &removedMelodies}) {
        for (Melody* m : *list)
            delete m;
        list->clear();
    }
}

void Analyzer::init(ofxIniSettings& settings) {
    lowest = settings.get("lowest", 0);
    highest = settings.get("highest", 127);
    // The top of the picture below its bottom would give every note the lowest step.
    settings.keepOrdered("lowest", lowest, 0, "highest", highest, 127);
    // A duration below 0 would make every note last a negative time.
    maxnote = settings.get("maxNoteDuration", 5000, {0, INT_MAX});
    maxpause = settings.get("maxPauseDuration", 8000, {0, INT_MAX});
    minShapeWidth = settings.get("minShapeWidth", 5, {0, INT_MAX});
    minShapeHeight = settings.get("minShapeHeight", 5, {0, INT_MAX});

    for (NoteSplitter* s : splitters)
        delete s;
    splitters.clear();
    for (const std::string& piece :
         ofSplitString(settings.get("splits", "4,7:1.0"), ";", true, true)) {
        NoteSplitter* splitter = new NoteSplitter(piece);
        if (splitter->probability != 0)
            splitters.push_back(splitter);
        else
            delete splitter;
    }
}

int Analyzer::analyze(const ofImage& image) {
    return makeMelodies(findShapes(image));
}

PictureShapes Analyzer::findShapes(const ofImage& image, const std::function<bool()>& stopped) {
    PictureShapes found;
    found.width = image.getWidth();
    found.height = image.getHeight();
    if (!image.isAllocated())
        return found;
    ++analyses;
    int width = found.width;
    int height = found.height;

    // Grey conversion and stretch give the same picture in every pass, so they are done
    // once, straight from the picture's pixels (a colour copy would only cost time); each
    // pass thresholds the grey picture into one of its own.
    greyImage.setFromColorPixels(image.getPixels(), width, height);
    greyImage.contrastStretch();

    int id = 0;
    for (int t = 1; t <= passes; t++) {
        // A large picture takes a while at each threshold: a search no longer wanted ends here.
        if (stopped && stopped()) {
            cf.reset();
            return PictureShapes();
        }
        passImage.threshold(greyImage, thresholdStep * t, false);
        cf.findContours(passImage, minContourArea, width * height / 2, contoursPerPass, true, true);
        for (int k = 0; k < cf.nBlobs; k++) {
            const ofxCvBlob& blob = cf.blobs[k];
            if (blob.nPts <= 3)
                continue;
            if (blob.boundingRect.width <= minShapeWidth &&
                blob.boundingRect.height <= minShapeHeight)
                continue;
            PictureShape shape;
            shape.id = id++;
            shape.points.reserve(blob.pts.size());
            for (const ofPoint& p : blob.pts)
                shape.points.emplace_back(p.x, p.y, 0);
            shape.rect = blob.boundingRect;
            shape.centroid = blob.centroid;
            shape.color = image.getColor(static_cast<int>(blob.centroid.x),
                                         static_cast<int>(blob.centroid.y));
            // Kept only when it makes a melody, so that the shapes tell how many melodies the
            // picture gives; the id is used up either way.
            if (spreads(shape))
                found.shapes.push_back(std::move(shape));
        }
    }
    found.shapeCount = id;
    cf.reset();
    return found;
}

int Analyzer::makeMelodies(const PictureShapes& found) {
    deleteMelodies();
    width = found.width;
    height = found.height;
    shapeCount = found.shapeCount;
    int made = 0;
    for (const PictureShape& shape : found.shapes)
        if (addMelody(shape))
            made++;
    return made;
}

Melody* Analyzer::addMelody(const PictureShape& shape) {
    Melody* m = new Melody(shape.id);
    m->points = shape.points;
    m->rect = shape.rect;
    ofVec3f centroid = shape.centroid;
    m->setCenter(centroid, shape.color);
    if (m->maxDist == 0) {
        delete m;
        return nullptr;
    }
    melodies.push_back(m);
    return m;
}

void Analyzer::generate(NoteDuration* duration) {
    for (Melody* m : melodies)
        m->generate(width, height, nullptr, duration);
}

void Analyzer::addPauses() {
    auto alignable = [](Melody* m) { return (m->getPlayingState() & 1) && !m->pattern; };
    for (Melody* m : melodies)
        if (alignable(m))
            m->removePauses();
    int64_t longest = 0;
    for (Melody* m : melodies)
        if (m->getPlayingState() & 1)
            longest = std::max(longest, m->totalDur);
    for (Melody* m : melodies) {
        if (alignable(m)) {
            m->addPauses(longest);
            m->storeKey('U');
        }
    }
}

NoteSplitter* Analyzer::getNoteSplit() {
    // A splitter of probability p is accepted with chance min(p, 1) when picked, so one
    // weighted draw gives the same choice as picking and retrying, and cannot loop.
    auto weight = [](const NoteSplitter* s) {
        return s->probability > 0 ? std::min(s->probability, 1.0f) : 0.0f;
    };
    float total = 0;
    for (const NoteSplitter* s : splitters)
        total += weight(s);
    if (total <= 0)
        return nullptr;
    float r = ofRandom(0, total);
    NoteSplitter* chosen = nullptr;
    for (NoteSplitter* s : splitters) {
        if (weight(s) <= 0)
            continue;
        chosen = s;
        if (r < weight(s))
            break;
        r -= weight(s);
    }
    return chosen;
}
