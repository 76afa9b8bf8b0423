#include "support/ChildProcess.h"
#include "support/OscTestReceiver.h"
#include "support/TempFolder.h"
#include "support/WindowKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A performance played at the keyboard of the real program, recorded, and replayed by the
// program from the recording.
namespace {
// The melody ids of the note-ons that arrive until the program says "/te/stop".
std::set<int> melodiesHeardUntilStop(OscTestReceiver& receiver) {
    std::set<int> ids;
    ReceivedOsc message;
    while (receiver.receive(message, 30000) && message.address != "/te/stop")
        if (message.address == "/te/note/on" && !message.numbers.empty())
            ids.insert(static_cast<int>(message.numbers[0]));
    return ids;
}

// The keys of the recording in order, without their times.
std::vector<std::string> keyLines(const std::string& recording) {
    std::vector<std::string> keys;
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" K ") != std::string::npos)
            keys.push_back(line.substr(line.find(" K ") + 1));
    return keys;
}

// The same melodies play again, and the recorded Esc ends the replaying program by itself,
// the normal way (status 0, the closing run), before the recorded Enter.
TEST(KeyboardCommandFile, PerformanceReplaysTheSame) {
    OscTestReceiver receiver;
    const std::string settings =
        "image=shapes.png\noscHosts=127.0.0.1:" + std::to_string(receiver.port()) +
        "\ntick=50\navar=0\nbpm=240\nmaxNoteDuration=6\n";
    std::string folder = makeTempFolder(settings + "record=performance.txt\n");
    writeShapesPicture(folder + "/shapes.png");
    std::set<int> played;
    ChildResult r = runProgram({TE_BINARY}, folder, 60000, [&](int pid) {
        std::string window = startedWindow(receiver, pid);
        ASSERT_FALSE(window.empty());
        press(window, "T T p Down T T p");
        std::vector<ReceivedOsc> seen;
        ASSERT_TRUE(awaitNoteOn(receiver, seen));
        std::map<int, int> notes;
        for (const ReceivedOsc& m : seen)
            if (m.address == "/te/note/on" && !m.numbers.empty())
                ++notes[static_cast<int>(m.numbers[0])];
        // Until both melodies have sounded a few notes (or 10 s), so that the replay, whose
        // melodies may step a little later than these, still hears both before the recorded
        // Esc; then the exit prompt and its Enter.
        auto fewNotesEach = [&] {
            return notes.size() >= 2 && std::all_of(notes.begin(), notes.end(),
                                                    [](const auto& n) { return n.second >= 4; });
        };
        ReceivedOsc message;
        for (int i = 0; i < 200 && !fewNotesEach(); ++i)
            if (receiver.receive(message, 50) && message.address == "/te/note/on")
                ++notes[static_cast<int>(message.numbers.at(0))];
        for (const auto& n : notes)
            played.insert(n.first);
        press(window, "Escape Return");
        std::set<int> later = melodiesHeardUntilStop(receiver);
        played.insert(later.begin(), later.end());
    });
    ASSERT_TRUE(r.exited) << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    std::string recording = readTextFile(folder + "/performance.txt");
    EXPECT_EQ(keyLines(recording),
              (std::vector<std::string>{"K 84", "K 84", "K 112", "K 359", "K 84", "K 84", "K 112",
                                        "K 27", "K 13"}))
        << recording;
    EXPECT_EQ(played.size(), 2u);

    // Notes the closing still played out belong to the performance.
    ReceivedOsc late;
    while (receiver.receive(late, 500))
        if (late.address == "/te/note/on" && !late.numbers.empty())
            played.insert(static_cast<int>(late.numbers[0]));

    std::ofstream(folder + "/config.ini") << settings << "play=performance.txt\n";
    std::set<int> replayed;
    ChildResult again = runProgram({TE_BINARY}, folder, 60000,
                                   [&](int) { replayed = melodiesHeardUntilStop(receiver); });
    ASSERT_TRUE(again.exited) << again.output;
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("closing... \n"), std::string::npos) << again.output;
    EXPECT_EQ(again.output.find("Completed reading"), std::string::npos) << again.output;
    EXPECT_EQ(replayed, played);
}
} // namespace
