#include "Scale.h"

#include "StringTrim.h"
#include "platform/ofConsole.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>

std::string Scale::m_ScaleFile;
std::atomic<int> Scale::m_NumNotes{0};
std::shared_ptr<const Scale::Ratios> Scale::m_Ratios;

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads an optionally signed decimal integer at text[pos], saturating far beyond any use.
// Moves pos past it; false, pos unchanged, when there is none.
bool readInteger(const std::string& text, size_t& pos, long long& value) {
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    size_t digitsStart = p;
    long long magnitude = 0;
    const long long cap = LLONG_MAX / 10 - 10;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        if (magnitude < cap)
            magnitude = magnitude * 10 + (text[p] - '0');
        ++p;
    }
    if (p == digitsStart)
        return false;
    value = negative ? -magnitude : magnitude;
    pos = p;
    return true;
}

// Reads a decimal number at the start of text. A number too large for a double reads as an
// infinity of its sign, so that the caller refuses it rather than skipping it.
bool readDecimal(const std::string& text, double& value) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    if (in.fail()) {
        // The stream reports overflow as failure with the largest value of the sign.
        if (std::fabs(v) != std::numeric_limits<double>::max())
            return false;
        v = std::copysign(std::numeric_limits<double>::infinity(), v);
    }
    value = v;
    return true;
}

// Ratio of one pitch line: cents when the line holds a "." anywhere, else an integer ratio
// "n" or "n/d". False when the line gives no number; the reason is already written.
bool readPitch(const std::string& line, double& ratio, std::ostream& log) {
    if (line.find('.') != std::string::npos) {
        double cents;
        if (!readDecimal(line, cents)) {
            log << "ignored [2]: '" << line << "'" << std::endl;
            return false;
        }
        ratio = std::pow(2.0, cents / 1200);
        return true;
    }
    size_t pos = 0;
    long long numerator = 0, denominator = 1;
    bool read = readInteger(line, pos, numerator);
    if (read) {
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        if (pos < line.size() && line[pos] == '/') {
            ++pos;
            while (pos < line.size() && isBlank(line[pos]))
                ++pos;
            read = readInteger(line, pos, denominator);
        }
    }
    if (!read) {
        log << "ignored [3]: '" << line << "'" << std::endl;
        return false;
    }
    ratio = static_cast<double>(numerator) / static_cast<double>(denominator);
    return true;
}
} // namespace

bool Scale::loadScale(const char* name) {
    return install(read(name, ofConsoleOut()));
}

bool Scale::canLoad(const char* name) {
    // Only a trial: what the file says is shown when it is loaded.
    std::ostringstream unshown;
    return read(name, unshown).valid;
}

Scale::Tuning Scale::read(const char* name, std::ostream& log) {
    Tuning tuning;
    if (name == nullptr || *name == '\0') {
        tuning.valid = true;
        return tuning;
    }
    std::ifstream in(name);
    std::shared_ptr<const Ratios> ratios = in ? parse(in, log) : nullptr;
    // An invalid file leaves no tuning rather than the previous one.
    if (!ratios)
        return tuning;
    tuning.valid = true;
    tuning.name = name;
    if (!ratios->empty())
        tuning.ratios = std::move(ratios);
    return tuning;
}

// The ratios of a Scala file; an empty table for a count of 0, null when the file is invalid.
// What it reads and why it refuses a line go to log.
std::shared_ptr<const Scale::Ratios> Scale::parse(std::istream& in, std::ostream& log) {
    auto ratios = std::make_shared<Ratios>();
    long long count = -1;
    bool described = false;
    std::string line;
    while (std::getline(in, line)) {
        trimLeading(line);
        if (!line.empty() && line[0] == '!')
            continue;
        // The description may be empty, as Scala files often leave it; later empty lines
        // say nothing.
        if (!described) {
            described = true;
            log << line << std::endl;
            continue;
        }
        if (line.empty())
            continue;
        if (count < 0) {
            size_t pos = 0;
            if (!readInteger(line, pos, count)) {
                log << "ignored [1]: '" << line << "'" << std::endl;
                continue;
            }
            if (count < 0) {
                log << "Number of notes must be not negative: " << count << std::endl;
                return nullptr;
            }
            if (count > maxNotes) {
                log << "Number of notes too large: " << count << std::endl;
                return nullptr;
            }
            log << count << std::endl;
            if (count == 0)
                return ratios;
            ratios->reserve(static_cast<size_t>(count));
            continue;
        }
        double ratio;
        if (!readPitch(line, ratio, log))
            continue;
        if (!std::isfinite(ratio)) {
            log << "invalid ratio " << line << std::endl;
            return nullptr;
        }
        if (ratio <= 0) {
            log << "negative ratios are not allowed " << line << std::endl;
            return nullptr;
        }
        if (!ratios->empty() && ratio < ratios->back())
            log << "WARNING: The ratio " << ratio << " is out of order" << std::endl;
        else
            log << ratio << std::endl;
        ratios->push_back(ratio);
        if (static_cast<long long>(ratios->size()) == count)
            return ratios;
    }
    if (count < 0)
        log << "Number of notes missing" << std::endl;
    else
        log << "Too few pitches: " << ratios->size() << " of " << count << std::endl;
    return nullptr;
}

bool Scale::install(const Tuning& tuning) {
    m_ScaleFile = tuning.name;
    std::atomic_store(&m_Ratios, tuning.ratios);
    m_NumNotes = tuning.ratios ? static_cast<int>(tuning.ratios->size()) : 0;
    return tuning.valid;
}

void Scale::midiNoteToScaled(int step, int& note, float& bend) {
    std::shared_ptr<const Ratios> ratios = std::atomic_load(&m_Ratios);
    if (!ratios) {
        note = std::clamp(step, 0, 127);
        bend = 0;
        return;
    }
    int steps = static_cast<int>(ratios->size());
    int octave = step / steps, r = step % steps;
    // Steps below 0 belong to the octaves below, never to a table entry before the first.
    if (r < 0) {
        r += steps;
        --octave;
    }
    double ratio = r != 0 ? (*ratios)[r - 1] : 1.000000001;
    double e = std::floor(12 * std::log2(ratio));
    double whole = std::clamp(e + 12.0 * octave, double(INT_MIN), double(INT_MAX));
    note = static_cast<int>(whole);
    bend = static_cast<float>(12 * std::log2(ratio / std::pow(2.0, e / 12)));
}

int Scale::getNumNotes() {
    int n = m_NumNotes.load();
    return n != 0 ? n : 12;
}
