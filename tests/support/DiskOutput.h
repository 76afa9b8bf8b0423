#pragma once

#include "platform/ofSoundOutput.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// Real sound output through SDL's disk driver into a new folder: the bytes it writes to
// folder/out.raw are what was mixed, in real time.
class DiskOutput : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeTempFolder();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (folder + "/out.raw").c_str(), 1);
        output = std::make_unique<ofSoundOutput>();
        ofSetSoundOutput(output.get());
    }
    void TearDown() override {
        ofSetSoundOutput(nullptr);
        output.reset();
        std::filesystem::remove_all(folder);
    }

    std::string folder;
    std::unique_ptr<ofSoundOutput> output;
};
