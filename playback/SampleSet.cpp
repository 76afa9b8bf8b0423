/*
 * Loads one folder of sounds into a multi-play player per file and keeps each sound's length
 * beside it, so players[i] and lengthMs[i] always belong together. A missing folder, or one where
 * no file loads, leaves the reason in problem and makes init return false.
 */
#include "SampleSet.h"

#include "platform/ofDirectory.h"
#include "platform/ofFileUtils.h"

#include <filesystem>
#include <iostream>

bool SampleSet::init(std::string folder) {
    std::cout << "loading from " << folder << std::endl;
    dir = folder;
    std::string path = ofToDataPath(dir);
    std::error_code error;
    // The error_code form reports a failed check as false instead of throwing.
    if (!std::filesystem::is_directory(path, error)) {
        problem = "sample folder " + dir + " is missing" + (path == dir ? "" : " (" + path + ")");
        std::cout << problem << std::endl;
        return false;
    }
    ofDirectory listing;
    listing.allowExt("mp3");
    listing.allowExt("wav");
    listing.listDir(dir);
    listing.sort();
    for (std::size_t i = 0; i < listing.size(); ++i) {
        std::string name = listing.getName(i);
        auto player = std::make_unique<ofSoundPlayer>();
        // A file that does not load is skipped, so indexes count the loaded sounds, not the folder
        // listing.
        if (!player->load(dir + "/" + name, false)) {
            std::cout << "not loaded " << name << std::endl;
            continue;
        }
        player->setMultiPlay(true);
        // Measured where it would be heard from, without sounding it.
        player->setPosition(0.99f);
        // The length is the time at 0.99 of the sound, read back before it is rewound to the
        // start.
        int ms = player->getPositionMS();
        player->setPosition(0);
        players.push_back(std::move(player));
        lengthMs.push_back(ms);
        std::cout << "loaded " << name << " " << ms << " ms " << std::endl;
    }
    if (players.empty()) {
        problem = "sample folder " + dir + " has no sound";
        std::cout << problem << std::endl;
    }
    return !players.empty();
}
