/*
 * Parses a rhythm pattern text into heap items that the pattern owns, and hands them out in a
 * cycle. The read position survives between calls, and the destructor frees every item.
 */
#include "Ptrn.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

namespace {
// Reads an integer as the C scanning format "%i" does: blanks, an optional sign, then
// decimal, "0x" hexadecimal or leading-0 octal. Saturates at the int range.
bool scanInt(const char*& cursor, int& value) {
    char* end = nullptr;
    errno = 0;
    // Base 0 follows the "%i" rules: "0x10" reads as 16 and "010" as 8. Where long is wider than
    // int, the range check catches overflow; otherwise errno does.
    long parsed = std::strtol(cursor, &end, 0);
    if (end == cursor)
        return false;
    if (parsed > INT_MAX || (errno == ERANGE && parsed > 0))
        parsed = INT_MAX;
    else if (parsed < INT_MIN || (errno == ERANGE && parsed < 0))
        parsed = INT_MIN;
    value = static_cast<int>(parsed);
    cursor = end;
    return true;
}

// One item "divisor,velo": the comma must follow the first number directly; anything after
// the second number is ignored.
bool parseItem(const std::string& piece, int& divisor, int& velo) {
    const char* cursor = piece.c_str();
    // "8,100" parses, but "8 ,100" fails because the comma must follow the digits at once.
    if (!scanInt(cursor, divisor) || *cursor != ',')
        return false;
    ++cursor;
    return scanInt(cursor, velo);
}
} // namespace

Ptrn::Ptrn(std::string text) {
    size_t nameStart = text.find_first_not_of(':');
    if (nameStart == std::string::npos)
        nameStart = text.size();
    size_t nameEnd = text.find(':', nameStart);
    std::string fullName = text.substr(
        nameStart, nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart);
    // Leading colons are skipped, and a name longer than 99 characters is cut to fit the buffer
    // with its terminator.
    size_t kept = fullName.copy(name, sizeof(name) - 1);
    name[kept] = '\0';

    std::cout << name << ":";
    if (nameEnd != std::string::npos) {
        std::string rest = text.substr(nameEnd + 1);
        size_t start = 0;
        // The <= lets in the last piece when no ';' ends the text; after that piece, start passes
        // the size and the loop stops. Example: "swing:8,100;;16,60;x" gives (8,100) and (16,60),
        // with the empty piece skipped and parsing ending at x.
        while (start <= rest.size()) {
            size_t end = rest.find(';', start);
            if (end == std::string::npos)
                end = rest.size();
            std::string piece = rest.substr(start, end - start);
            start = end + 1;
            if (piece.empty())
                continue;
            PtrnItem item;
            if (!parseItem(piece, item.divisor, item.velo))
                break;
            item.index = static_cast<int>(items.size());
            items.push_back(new PtrnItem(item));
            std::cout << item.divisor << "," << item.velo << ";";
        }
    }
    std::cout << std::endl;
    // This is set once the list is complete, so getNext starts at the first item.
    next = items.begin();
}

Ptrn::~Ptrn() {
    for (PtrnItem* item : items)
        delete item;
}

PtrnItem* Ptrn::getNext() {
    if (items.empty())
        return nullptr;
    PtrnItem* item = *next;
    if (++next == items.end())
        next = items.begin();
    return item;
}
