/*
 * Replays a command file against the application clock and records actions as lines in the same
 * format, so a recorded performance plays back as it was made. openIn reads one command ahead into
 * nextTime, nextCmd and nextArgs; each frame, act runs every command whose time has come and reads
 * the next one. The recorders stamp each line with the time since startTime and pass it to
 * writeLine. run is the interpreter shared by the file player and the queued text commands: file
 * arguments arrive with leading blanks trimmed, queued ones arrive raw. A 'Z' line moves startTime
 * to now, so later times count from that line.
 */
#include "Commander.h"

#include "CommanderApp.h"
#include "engine/StringTrim.h"
#include "platform/AppLockGuard.h"
#include "platform/ofAppRunner.h"
#include "platform/ofClock.h"
#include "platform/ofKeys.h"
#include "platform/ofxMidiMessage.h"

#include <filesystem>
#include <iostream>
#include <sstream>

namespace {
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

void stripCr(std::string& line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

void reportIgnored(const std::string& shown) {
    std::cout << "ignored " << shown << std::endl;
}

// The error_code keeps equivalent from throwing; when either path is missing or cannot be compared
// it returns false, and the output file is opened.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}
} // namespace

Commander::Commander() : startTime(now()) {}

Commander::~Commander() = default;

int Commander::now() {
    return static_cast<int>(ofGetElapsedTimeMillis());
}

void Commander::openOut(const std::string& name, LineFile::Writer writer) {
    // The player would read back what the recorder writes.
    if (in && sameFile(name, inName)) {
        std::cout << "Error opening " << name << ": it is the command file being replayed"
                  << std::endl;
        return;
    }
    auto file = std::make_unique<LineFile>(std::move(writer));
    if (!file->open(name)) {
        std::cout << "Error opening " << name << std::endl;
        return;
    }
    // Every recording starts with a clock reset at time 0, which the player applies when it
    // reaches that line.
    file->append("0 Z");
    std::lock_guard<std::mutex> guard(recording);
    out = std::move(file);
}

void Commander::openIn(const std::string& name) {
    auto file = std::make_unique<std::ifstream>(name);
    if (!*file)
        return;
    in = std::move(file);
    inName = name;
    // INT_MAX means no command is waiting, so act's loop does not run until readNext sets a real
    // time.
    nextTime = INT_MAX;
    readNext();
}

bool Commander::readNext() {
    std::string line;
    while (std::getline(*in, line)) {
        stripCr(line);
        std::istringstream fields(line);
        // White space between commands is skipped; any other line must hold a time and a letter.
        if ((fields >> std::ws).eof())
            continue;
        int time;
        char letter;
        // In "1500 K 112" the time is 1500 and the letter K, and the rest, " 112", becomes
        // nextArgs with its leading blanks trimmed. A line without a time and a letter ends the
        // replay as the end of the file would.
        if (!(fields >> time >> letter))
            return false;
        nextArgs.clear();
        std::getline(fields, nextArgs);
        trimLeading(nextArgs);
        nextTime = time;
        nextCmd = letter;
        return true;
    }
    return false;
}

void Commander::act() {
    if (!in)
        return;
    // Taken once: lines stamped up to it run in this frame even when a "Z" resets the clock.
    int elapsed = now() - startTime;
    while (elapsed >= nextTime) {
        // The letter '0' rewinds: the clock restarts and the file is read again from its first
        // line, so the replay loops, and nothing more runs in this frame.
        if (nextCmd == '0') {
            startTime = now();
            in->clear();
            in->seekg(0);
            std::cout << "seekg " << in->tellg() << std::endl;
            nextTime = INT_MAX;
            readNext();
            return;
        }
        // A letter the player does not know is passed over without a word.
        if (nextCmd == 'Z')
            startTime = now();
        else
            run(nextCmd, nextArgs, nextArgs);
        nextTime = INT_MAX;
        if (!readNext()) {
            std::cout << "Completed reading" << std::endl;
            break;
        }
        // The lines after one that began to load a picture run once its melodies are in.
        if (app->isLoading())
            break;
    }
}

void Commander::act(const std::string& command) {
    std::string line = command;
    stripCr(line);
    std::istringstream fields(line);
    char letter;
    if (!(fields >> letter))
        return;
    std::string args;
    std::getline(fields, args);
    if (!run(letter, args, line))
        std::cout << "ignored " << letter << " of " << line << std::endl;
}

bool Commander::run(char letter, const std::string& args, const std::string& shown) {
    std::istringstream fields(args);
    switch (letter) {
    case 'K': {
        int key;
        // A whole key code: the peer bit is not the file's to set. Other lines are skipped.
        if (fields >> key && key >= 0 && key < CommanderApp::peerKeyFlag && app->isAllowed(key)) {
            app->keyPressed(key);
            if (key == OF_KEY_ESC)
                ofExit(0);
        }
        return true;
    }
    case 'V': {
        int id, melodyId;
        float x;
        if (fields >> id >> melodyId >> x) {
            app->setValue(id, x, melodyId, true);
            app->updateGui(true);
        }
        return true;
    }
    case 'A': {
        int id, melodyId;
        size_t equals = args.find('=');
        // The text is everything after the first '='. In "3 1=a b" the id is 3, melodyId is 1 and
        // the text is "a b", because reading melodyId stops at '='.
        if (fields >> id >> melodyId && equals != std::string::npos) {
            app->setStrValue(id, args.substr(equals + 1), melodyId, true);
            app->updateGui(true);
        }
        return true;
    }
    case 'M': {
        ofxMidiMessage message;
        // Only controller changes and note-ons or note-offs are replayed, the two forms midi()
        // records; a line too short to parse is reported under shown.
        if (!(fields >> message.control >> message.value)) {
            reportIgnored(shown);
            return true;
        }
        message.status = MIDI_CONTROL_CHANGE;
        app->newMidiMessage(message);
        return true;
    }
    case 'N': {
        ofxMidiMessage message;
        int status;
        if (!(fields >> message.channel >> status >> message.pitch >> message.velocity) ||
            (status != MIDI_NOTE_ON && status != MIDI_NOTE_OFF)) {
            reportIgnored(shown);
            return true;
        }
        message.status = static_cast<MidiStatus>(status);
        app->newMidiMessage(message);
        return true;
    }
    case 'G': {
        float x, y;
        if (!(fields >> x >> y))
            reportIgnored(shown);
        else
            app->goTo(x, y);
        return true;
    }
    case 'T': {
        int melodyId;
        if (!(fields >> melodyId))
            reportIgnored(shown);
        else
            app->select(melodyId);
        return true;
    }
    case 'I':
    case 'L':
    case 'S': {
        // Only leading blanks are trimmed, so trailing ones stay part of the file name.
        std::string name = args;
        trimLeading(name);
        // A blank name is no file: nothing is loaded.
        if (isBlank(name))
            return true;
        if (letter == 'I')
            app->loadImage(name, true);
        else if (letter == 'L')
            app->loadScale(name, true);
        else
            app->loadStoredMelodies(name);
        return true;
    }
    default:
        return false;
    }
}

void Commander::image(const std::string& name) {
    recordName('I', name);
}

void Commander::scale(const std::string& name) {
    recordName('L', name);
}

void Commander::restored(const std::string& name) {
    recordName('S', name);
}

void Commander::value(int id, float x, int melodyId) {
    std::ostringstream fields;
    fields << id << " " << melodyId << " " << x;
    record('V', fields.str());
}

void Commander::svalue(int id, const std::string& text, int melodyId) {
    record('A', std::to_string(id) + " " + std::to_string(melodyId) + "=" + oneLine(text));
}

void Commander::select(int melodyId) {
    record('T', std::to_string(melodyId));
}

void Commander::goTo(float x, float y) {
    std::ostringstream fields;
    fields << x << " " << y;
    record('G', fields.str());
}

void Commander::key(int key) {
    record('K', std::to_string(key));
}

// The fields match what run reads back: "M control value" for a controller and "N channel status
// pitch velocity" for a note; any other message leaves no line.
void Commander::midi(const ofxMidiMessage& message) {
    std::ostringstream fields;
    if (message.status == MIDI_CONTROL_CHANGE)
        fields << message.control << " " << message.value;
    else if (message.status == MIDI_NOTE_ON || message.status == MIDI_NOTE_OFF)
        fields << message.channel << " " << int(message.status) << " " << message.pitch << " "
               << message.velocity;
    else
        return;
    record(message.status == MIDI_CONTROL_CHANGE ? 'M' : 'N', fields.str());
}

// A blank name leaves no line, since run would skip it anyway on replay.
void Commander::recordName(char letter, const std::string& name) {
    std::string clean = oneLine(name);
    if (!isBlank(clean))
        record(letter, clean);
}

void Commander::record(char letter, const std::string& fields) {
    // Stamped now, even when the line is written a little later.
    writeLine(std::to_string(now() - startTime) + " " + letter + " " + fields);
}

void Commander::writeLine(const std::string& line) {
    // The line is captured by value because the lambda may run after this call returns. Checking
    // out under recording means a line recorded while no output is open is simply dropped.
    AppLockGuard::afterRelease([this, line] {
        std::lock_guard<std::mutex> guard(recording);
        if (out)
            out->append(line);
    });
}
