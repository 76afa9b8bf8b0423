#include "engine/Melody.h"
#include "platform/AppLockGuard.h"
#include "support/HeadlessApp.h"
#include "support/MidiFileReader.h"

#include <ctime>
#include <filesystem>
#include <vector>

namespace {
namespace fs = std::filesystem;
using MidiExportKey = HeadlessApp;

std::string infoText(testApp& app) {
    std::string text;
    ofColor color;
    return app.info.visible(text, color) ? text : "";
}

// The names in the working folder that begin with prefix.
std::vector<std::string> namesStartingWith(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// Key 'M' writes the selected melody of the analysed picture; the file reads back as one pass
// over its notes in list order, each as long as its duration.
TEST_F(MidiExportKey, SelectedMelodyOfThePictureReadsBack) {
    ASSERT_NE(melody, nullptr);
    std::vector<Note*> notes;
    {
        AppLockGuard guard(&app->appLock);
        melody->quality = 0; // no harmony draws: every note plays its own step
        notes.assign(melody->notes.begin(), melody->notes.end());
    }
    ASSERT_FALSE(notes.empty());
    for (Note* n : notes)
        ASSERT_GE(n->note, 0) << "the picture's melodies have no rests";

    app->keyPressed('M');

    std::string shown = infoText(*app);
    const std::string prefix = "exported to ";
    ASSERT_EQ(shown.rfind(prefix, 0), 0u) << shown;
    std::string name = shown.substr(prefix.size());
    EXPECT_EQ(name.rfind("melody_" + std::to_string(melody->id) + "-", 0), 0u) << name;
    MidiFileReader reader;
    ASSERT_TRUE(reader.parse(readFileBytes(name))) << reader.error;
    EXPECT_EQ(reader.format, 0);
    EXPECT_EQ(reader.tracks, 1);
    EXPECT_EQ(reader.division, 16);
    // Tempo, key and time signature, the notes' on and off, the end of track.
    ASSERT_EQ(reader.events.size(), 3 + 2 * notes.size() + 1);
    for (size_t i = 0; i < notes.size(); ++i) {
        const MidiTrackEvent& on = reader.events[3 + 2 * i];
        const MidiTrackEvent& off = reader.events[4 + 2 * i];
        int pitch = std::min(notes[i]->note, 127);
        EXPECT_EQ(on.delta, 0) << "note " << i;
        ASSERT_EQ(on.bytes.size(), 3u);
        EXPECT_EQ(on.bytes[0], 0x90) << "note " << i;
        EXPECT_EQ(on.bytes[1], pitch) << "note " << i;
        EXPECT_EQ(off, (MidiTrackEvent{notes[i]->dur, {0x80, static_cast<std::uint8_t>(pitch), 0}}))
            << "note " << i;
    }
}

// The key comes while appLock is held; the file is written once the lock is released.
TEST_F(MidiExportKey, FileIsWrittenOnceAppLockIsReleased) {
    {
        AppLockGuard guard(&app->appLock);
        app->keyPressed('M');
        EXPECT_TRUE(namesStartingWith("melody_").empty());
        EXPECT_EQ(infoText(*app).rfind("exported to ", 0), std::string::npos);
    }
    EXPECT_EQ(namesStartingWith("melody_").size(), 1u);
    EXPECT_EQ(infoText(*app).rfind("exported to ", 0), 0u) << infoText(*app);
}

// Every name the export may take in the next half minute is a folder already: the failure is
// shown, nothing says "exported to", no file is left under the name and no temporary file
// stays.
TEST_F(MidiExportKey, FileThatCannotBeWrittenIsShownAsAFailure) {
    std::time_t now = std::time(nullptr);
    for (int s = -2; s <= 30; ++s) {
        std::time_t at = now + s;
        std::tm local{};
        localtime_r(&at, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        fs::create_directory("melody_" + std::to_string(melody->id) + "-" + stamp + ".mid");
    }
    size_t folders = namesStartingWith("melody_").size();

    app->keyPressed('M');

    std::string shown = infoText(*app);
    const std::string prefix = "cannot write melody_" + std::to_string(melody->id) + "-";
    EXPECT_EQ(shown.rfind(prefix, 0), 0u) << shown;
    EXPECT_EQ(shown.find("exported to"), std::string::npos) << shown;
    for (const std::string& name : namesStartingWith("melody_"))
        EXPECT_TRUE(fs::is_directory(name)) << name;
    EXPECT_EQ(namesStartingWith("melody_").size(), folders);
}
} // namespace
