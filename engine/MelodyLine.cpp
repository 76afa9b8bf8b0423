/*
 * Parses one stored melody line, "id[,parentId]=history", followed by an optional tail. The tail
 * is either "|" and up to four numbers separated by "|", or "?" and ";"-separated items. parse
 * records which form was found, the history text and the numbers or items. historyKeys then splits
 * the history into single keys, reading "z[n]" as one key carrying a note index, and splitItem
 * splits a settings item at its "=".
 */
#include "MelodyLine.h"

#include "platform/ofUtils.h"

#include <climits>
#include <cstdlib>

namespace {
// A whole number at text (blanks first), in the base strtol takes (0: decimal, "0x" hex or
// leading-0 octal); saturated at the int range. Moves end past it; false when none is there.
bool readInt(const char* text, int base, int& value, const char*& end) {
    char* stop = nullptr;
    long long read = std::strtoll(text, &stop, base);
    if (stop == text)
        return false;
    // strtoll saturates only at the long long range, so the int clamp is still needed:
    // "99999999999" gives INT_MAX.
    value = static_cast<int>(read > INT_MAX ? INT_MAX : read < INT_MIN ? INT_MIN : read);
    end = stop;
    return true;
}
} // namespace

bool MelodyLine::parse(const std::string& line) {
    size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    std::string ids = line.substr(0, equals);
    const char* end = nullptr;
    if (!readInt(ids.c_str(), 10, id, end))
        return false;
    parentId = -1;
    // A comma with no number after it leaves parentId at -1 instead of a partial value.
    if (*end == ',' && !readInt(end + 1, 10, parentId, end))
        parentId = -1;

    std::string rest = line.substr(equals + 1);
    size_t bar = rest.find('|');
    size_t question = rest.find('?');
    // When a line holds both '|' and '?', the '|' decides the form.
    if (bar != std::string::npos) {
        form = numbers;
        history = rest.substr(0, bar);
        const char* at = rest.c_str() + bar + 1;
        // Reading stops at the first missing separator or number, and valuesRead keeps how many
        // were read: "|5|0x10" gives 2, with the values 5 and 16.
        for (valuesRead = 0; valuesRead < 4; ++valuesRead) {
            if (valuesRead > 0) {
                if (*at != '|')
                    break;
                ++at;
            }
            if (!readInt(at, 0, values[valuesRead], at))
                break;
        }
    } else if (question != std::string::npos) {
        form = settings;
        history = rest.substr(0, question);
        items = ofSplitString(rest.substr(question + 1), ";", true, true);
    } else {
        form = plain;
        history = rest;
    }
    return true;
}

std::vector<MelodyLine::HistoryKey> MelodyLine::historyKeys() const {
    std::vector<HistoryKey> keys;
    size_t lastClose = history.rfind(']');
    for (size_t i = 0; i < history.size(); ++i) {
        HistoryKey k;
        k.key = history[i];
        k.text = std::string(1, history[i]);
        // Looked for only where one can follow, so that a long history is read in one pass.
        bool bracket = k.key == 'z' && i + 1 < history.size() && history[i + 1] == '[' &&
                       lastClose != std::string::npos && lastClose > i;
        size_t close = bracket ? history.find(']', i + 1) : std::string::npos;
        if (bracket) {
            std::string index = history.substr(i + 2, close - i - 2);
            k.text = history.substr(i, close - i + 1);
            const char* end = nullptr;
            // The index must fill the brackets: "z[12]" gives 12, while "z[1a]" and "z[]" give -1.
            if (!readInt(index.c_str(), 10, k.noteIndex, end) || *end != '\0')
                k.noteIndex = -1;
            i = close;
        }
        keys.push_back(k);
    }
    return keys;
}

bool MelodyLine::splitItem(const std::string& item, std::string& key, std::string& value) {
    std::vector<std::string> parts = ofSplitString(item, "=", true, true);
    // Parts are trimmed and empty ones dropped, so " x = 4 " gives "x" and "4", while "a=b=c" and
    // "=4" fail.
    if (parts.size() != 2)
        return false;
    key = parts[0];
    value = parts[1];
    return true;
}
