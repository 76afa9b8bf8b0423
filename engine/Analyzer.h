#pragma once

#include "PictureShapes.h"
#include "platform/ofxCvContourFinder.h"
#include "platform/ofxCvGrayscaleImage.h"

#include <atomic>
#include <functional>
#include <list>
#include <vector>

class Melody;
class NoteDuration;
class NoteSplitter;
class ofImage;
class ofxIniSettings;

// Finds the shapes of a picture at four brightness thresholds and makes one melody of each;
// owns the resulting melody list, the collection the whole program plays.
//
// Threads: makeMelodies, generate and addPauses run on the main thread under appLock, which the
// melody player also takes for every step over the list. findShapes changes no melody and runs
// without the lock, on the main thread or on the thread that reads a picture in the background
// (app/PictureLoad); the working pictures and `cf` belong to the one thread that finds shapes,
// and the application starts no second search while a background one runs. The statics are
// set once by init at start-up and only read afterwards; getNoteSplit runs under its caller's
// lock.
class Analyzer {
public:
    Analyzer() = default;
    virtual ~Analyzer();
    Analyzer(const Analyzer&) = delete;
    Analyzer& operator=(const Analyzer&) = delete;

    // Reads the pitch range, the duration caps, the minimum shape size and the splitters.
    void init(ofxIniSettings& settings);
    // Replaces the melodies with those of the picture (no notes yet); returns how many.
    int analyze(const ofImage& image);
    // The first half of analyze: the shapes of the picture, with this analyser's minimum shape
    // size. Changes no melody, so it runs without appLock. stopped, when given, is asked between
    // the steps of the search; once it says true the search ends early and gives no shapes
    // (stopped tells a caller so).
    PictureShapes findShapes(const ofImage& image, const std::function<bool()>& stopped = {});
    // The second half: replaces the melodies with those of the shapes; returns how many.
    int makeMelodies(const PictureShapes& found);
    // Makes the melody of one shape and appends it; null when the shape has no extent around
    // its centroid.
    Melody* addMelody(const PictureShape& shape);
    // Generates the notes of every melody, without a pattern.
    void generate(NoteDuration* duration);
    // Pads every playing melody without a pattern with rests to the longest playing loop.
    void addPauses();

    // A splitter chosen at random, weighted by probability (capped at 1); null when none
    // has a probability above 0.
    static NoteSplitter* getNoteSplit();

    int width = 0;
    int height = 0;
    int minShapeWidth = 5;
    int minShapeHeight = 5;
    std::list<Melody*> melodies;
    // Melodies the performer took out of the list (Delete), under appLock. The MIDI input
    // thread and a panel refresh may still hold one until the next picture replaces the
    // collection (under appLock), so they are freed with it.
    std::list<Melody*> removedMelodies;
    int shapeCount = 0;

    static int lowest;
    static int highest;
    static int maxnote;
    static int maxpause;
    static std::vector<NoteSplitter*> splitters;
    // Pictures analysed since the process began, on whichever thread: lets tests count analyses.
    static std::atomic<int> analyses;
    static ofxCvContourFinder cf;

private:
    void deleteMelodies();

    // Working pictures, kept between analyses so that their buffers are reused.
    ofxCvGrayscaleImage greyImage;
    ofxCvGrayscaleImage passImage;
};
