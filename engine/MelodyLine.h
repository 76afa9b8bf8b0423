#pragma once

#include <string>
#include <vector>

// One melody line of a melodies file taken apart: "id[,parent]=history" followed by
// "?key=value;..." settings, by the older "|vol|ch|dots|pageups" numbers, or by nothing.
// Plain text work, no state of the program.
class MelodyLine {
public:
    enum Form { plain, settings, numbers };

    // One key of the history: the character and, for "z[n]", the note index n (else -1, also
    // for a bracket that holds no index); `text` is the key as written.
    struct HistoryKey {
        char key = 0;
        int noteIndex = -1;
        std::string text;
    };

    // Reads the line (without its line end); false when not even the id can be read.
    bool parse(const std::string& line);
    // The history as keys, in order.
    std::vector<HistoryKey> historyKeys() const;
    // An item split at "=" into key and value, blanks trimmed; false unless it gives exactly
    // two non-empty parts.
    static bool splitItem(const std::string& item, std::string& key, std::string& value);

    int id = 0;
    int parentId = -1;
    std::string history;
    Form form = plain;
    // The settings: items between ";", trimmed, none empty.
    std::vector<std::string> items;
    // The older form: vol, ch, dots, pageups, and how many of them the line holds.
    int values[4] = {0, -1, 0, 0};
    int valuesRead = 0;
};
