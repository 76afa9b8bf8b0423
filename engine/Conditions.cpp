/*
 * Parses the "rule" keys into a table of per-melody rule lists, publishes it through one atomic
 * pointer and routes MIDI and serial input to every list in it. init builds the table, keeps it
 * alive in a static owner and swaps the pointer; handle, isActive, find and dump each load the
 * pointer once and walk the table it gave.
 */
#include "Conditions.h"

#include "CondMidiRule.h"
#include "CondSerialRule.h"
#include "platform/ofUtils.h"
#include "platform/ofxIniSettings.h"
#include "platform/ofxMidiMessage.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

std::atomic<Conditions::Table*> Conditions::rules{nullptr};

namespace {
// A keyword longer than this is not scanned for numbers, so its item is reported as ignored.
constexpr size_t maxKeyword = 99;

// Every table ever published stays alive: a reader may still walk an earlier one.
std::vector<std::unique_ptr<Conditions::Table>>& keptTables() {
    static std::vector<std::unique_ptr<Conditions::Table>> tables;
    return tables;
}

std::mutex& keptTablesLock() {
    static std::mutex lock;
    return lock;
}

// Reads up to two blank-separated numbers after the keyword the way "%i" reads them
// (decimal, "0x" hexadecimal, leading "0" octal); text after them is ignored. Returns how
// many were read.
int readNumbers(const char* text, int numbers[2]) {
    int count = 0;
    while (count < 2) {
        while (*text == ' ' || *text == '\t')
            ++text;
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(text, &end, 0);
        // E.g. " 20 21 x" reads 20 and 21, while " 20 x" stops at x with one number; a value
        // beyond int also stops the scan.
        if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            break;
        numbers[count++] = static_cast<int>(value);
        text = end;
    }
    return count;
}
} // namespace

Conditions::Table* Conditions::table() {
    return rules.load(std::memory_order_acquire);
}

void Conditions::init(ofxIniSettings& settings, std::ostream& out) {
    auto built = std::make_unique<Table>();
    for (int id = 0; id <= maxId; ++id) {
        std::string text = settings.get("rule" + std::to_string(id), "");
        // A key holding only separators or blanks gets no entry, so find returns null for that id.
        if (ofSplitString(text, ";", true, true).empty())
            continue;
        parse(text, (*built)[id], out);
    }
    // The lock keeps concurrent inits from racing on the owner vector; the release store pairs
    // with the acquire load in table().
    std::lock_guard<std::mutex> guard(keptTablesLock());
    keptTables().push_back(std::move(built));
    rules.store(keptTables().back().get(), std::memory_order_release);
}

void Conditions::parse(const std::string& text, CondRuleList& list, std::ostream& out) {
    for (const std::string& item : ofSplitString(text, ";", true, true)) {
        size_t start = item.find_first_not_of(" \t");
        size_t end = item.find_first_of(" \t", start);
        std::string keyword = item.substr(start, end == std::string::npos ? end : end - start);
        // offCtl defaults to -1, so "midi 20" gives a rule that follows controller 20's value.
        int numbers[2] = {0, -1};
        int count = 0;
        if (keyword.size() <= maxKeyword)
            count = readNumbers(item.c_str() + start + keyword.size(), numbers);
        if (keyword == "midi" && count >= 1) {
            list.add(std::make_unique<CondMidiRule>(numbers[0], numbers[1]));
        } else if (keyword == "serial" && count >= 1 && numbers[0] >= 0 && numbers[0] <= maxBit) {
            // The bit index becomes a mask: "serial 3" watches 8.
            list.add(std::make_unique<CondSerialRule>(1 << numbers[0]));
        } else {
            out << "ignored '" << item << "' cnt=" << count + 1 << " tp='" << keyword << "'"
                << std::endl;
        }
    }
}

bool Conditions::handle(const ofxMidiMessage& message, std::ostream& out) {
    bool taken = false;
    if (Table* current = table())
        for (auto& [id, list] : *current)
            if (list.handle(message))
                taken = true;
    // Checked even when a rule took the message.
    if (message.control == dumpControl && message.value != 0)
        dump(out);
    return taken;
}

bool Conditions::handle(int byte, std::ostream& out) {
    if (byte < 0 || byte > 255)
        return false;
    bool any = false;
    if (Table* current = table())
        for (auto& [id, list] : *current)
            if (list.handle(byte, out))
                any = true;
    return any;
}

bool Conditions::isActive(int id) {
    const CondRuleList* list = find(id);
    return list && list->isActive();
}

const CondRuleList* Conditions::find(int id) {
    Table* current = table();
    if (!current)
        return nullptr;
    auto found = current->find(id);
    return found == current->end() ? nullptr : &found->second;
}

void Conditions::dump(std::ostream& out) {
    if (Table* current = table())
        for (const auto& [id, list] : *current) {
            out << id << "\n";
            list.dump(out);
        }
    out << std::flush;
}
