#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// The real program started with the bundled configuration, its sound output written to a file
// by SDL's disk driver (48 kHz stereo floats, in real time).
namespace {
constexpr size_t bytesPerSecond = 48000 * 2 * sizeof(float);

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the last seconds of the raw sound file hold anything but silence.
bool soundsAtTheEnd(const std::string& path, size_t seconds) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t from =
        bytes.size() > seconds * bytesPerSecond ? bytes.size() - seconds * bytesPerSecond : 0;
    from -= from % sizeof(float);
    for (size_t at = from; at + sizeof(float) <= bytes.size(); at += sizeof(float)) {
        float sample;
        std::memcpy(&sample, bytes.data() + at, sizeof sample);
        if (std::fabs(sample) > 1e-4f)
            return true;
    }
    return false;
}

// Started from a folder holding the bundled config.ini (as is, or without its melodies file)
// and the melodies file; the picture and the sample folders come from the data folder beside
// the program. The sound of the loading is long over by the end: what sounds then are the
// melodies the file set playing on the sample player.
TEST(BundledConfig, RestoresItsMelodiesWhichPlayOnTheSamplePlayer) {
    const std::string config = readAll(std::string(TE_DATA_DIR) + "/config.ini");
    const std::string stored = readAll(std::string(TE_DATA_DIR) + "/melodies-bundled.txt");
    ASSERT_NE(config.find("\nstored=melodies-bundled.txt\n"), std::string::npos);
    for (bool withFile : {true, false}) {
        std::string settings = config;
        if (!withFile)
            settings.replace(settings.find("stored=melodies-bundled.txt"), 27, "stored=");
        std::string folder = makeTempFolder(settings);
        std::ofstream(folder + "/melodies-bundled.txt") << stored;
        std::string sound = folder + "/out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
        ChildResult r = runProgram({TE_BINARY}, folder, 90000, [&](int pid) {
            // Eight seconds of sound, however long the start took.
            std::error_code error;
            for (int i = 0; i < 600; ++i) {
                uintmax_t size = std::filesystem::file_size(sound, error);
                if (!error && size >= 8 * bytesPerSecond)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            kill(pid, SIGTERM);
        });
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(soundsAtTheEnd(sound, 3), withFile) << r.output;
        if (withFile) {
            EXPECT_NE(r.output.find("restoring melodies from melodies-bundled.txt\n"),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("ignored"), std::string::npos) << r.output;
        }
        std::filesystem::remove_all(folder);
    }
}
} // namespace
