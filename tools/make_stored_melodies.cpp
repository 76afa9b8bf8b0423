// Writes the melodies file the bundled configuration restores at start-up: the six largest
// shapes of the bundled picture (each place once) play on the sample player, two on each of its
// three sample folders.
// The file is the program's own format, written by the program's own analysis and writer, so
// that its melody ids are those the program finds in the picture.
//
// Usage: make_stored_melodies <data folder> <file name>   (the file is written there)

#include "engine/Analyzer.h"
#include "engine/Controller.h"
#include "engine/Melody.h"
#include "platform/ofImage.h"
#include "platform/ofxIniSettings.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>
#include <vector>

namespace {
constexpr const char* picture = "image1.jpg";
constexpr size_t playing = 6;
constexpr float minDistance = 40;
// Channel numbers 3, 1 and 2 pick the sample folders 0, 1 and 2 of the three configured
// (tones, plucks, hits); none is the drum channel.
constexpr int channels[] = {3, 1, 2};
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_stored_melodies <data folder> <file name>" << std::endl;
        return 1;
    }
    std::string folder = argv[1];
    ofxIniSettings settings;
    ofImage image;
    if (!settings.load(folder + "/config.ini") || !image.loadImage(folder + "/" + picture)) {
        std::cerr << "cannot read the configuration or the picture in " << folder << std::endl;
        return 1;
    }
    Analyzer analyzer;
    analyzer.init(settings);
    if (analyzer.analyze(image) == 0) {
        std::cerr << "no melodies in " << picture << std::endl;
        return 1;
    }
    std::vector<Melody*> largest(analyzer.melodies.begin(), analyzer.melodies.end());
    std::stable_sort(largest.begin(), largest.end(), [](Melody* a, Melody* b) {
        return a->rect.width * a->rect.height > b->rect.width * b->rect.height;
    });
    // A shape is found again at each brightness threshold: one melody per place.
    std::vector<Melody*> chosen;
    for (Melody* m : largest) {
        bool apart = std::all_of(chosen.begin(), chosen.end(), [m](Melody* other) {
            return other->center.distance(m->center) >= minDistance;
        });
        if (apart && chosen.size() < playing)
            chosen.push_back(m);
    }
    for (size_t k = 0; k < chosen.size(); ++k) {
        chosen[k]->dest = Melody::DEST_AUDIO;
        chosen[k]->instrument = channels[k % 3];
        chosen[k]->paused = false;
    }

    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "!image=" << picture << '\n';
    Controller controller;
    // In list order, as the restore looks for them.
    for (Melody* m : analyzer.melodies)
        if (m->instrument != -1)
            controller.dumpMelody(m, text);
    std::string path = folder + "/" + argv[2];
    std::ofstream out(path);
    out << text.str();
    out.close();
    if (!out) {
        std::cerr << "cannot write " << path << std::endl;
        return 1;
    }
    std::cout << "wrote " << path << std::endl;
    return 0;
}
