/*
 * Creates one MidiOutEx per slot, opens ports in slot order as the settings name them, and keeps
 * per-port controller lists. A send gets a channel number c and routes it to a port: the high
 * byte, wrapped by MidiInstruments::m_InstrNum, picks the port and the low byte is the MIDI
 * channel. Controller lists are strings such as "7,10:Volume", with numbers before the colon and a
 * label after it. sendCustomMidi rebuilds c from the selected port and a channel, so it takes the
 * same routing.
 */
#include "MidiOut.h"

#include "engine/MidiControl.h"
#include "engine/MidiInstruments.h"
#include "platform/ofAppRunner.h"
#include "platform/ofUtils.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {
// Port 0 has no suffix, so its keys are "midiout", "instruments" and so on, while port 3 reads
// "midiout3", "instruments3".
std::string portSuffix(int port) {
    return port == 0 ? std::string() : std::to_string(port);
}

// Accepts an optional sign followed by a digit: "+5" and "-2x" pass, while "-", "x1" and the empty
// string fail.
bool startsWithInteger(const std::string& item) {
    size_t digit = !item.empty() && (item[0] == '-' || item[0] == '+') ? 1 : 0;
    return digit < item.size() && std::isdigit(static_cast<unsigned char>(item[digit]));
}

// The items of a controller list: the part before the first ":", split at ",".
std::vector<std::string> controlItems(const std::string& list) {
    // The two true flags drop empty items and trim blanks, so " 7, ,10 :Volume" gives "7" and
    // "10".
    return ofSplitString(list.substr(0, list.find(':')), ",", true, true);
}

// MIDI channels 1..16, and data bytes.
bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// A whole line that is one decimal integer (blanks around it allowed).
bool parseInteger(const std::string& line, long& value) {
    const char* text = line.c_str();
    char* end = nullptr;
    // errno is cleared first because strtol only sets it on overflow. end == text means no digits
    // were read. A trailing "x" in "3x" makes the final test fail.
    errno = 0;
    value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r')
        ++end;
    return *end == '\0';
}
} // namespace

MidiOut::~MidiOut() {
    deletePorts();
}

void MidiOut::deletePorts() {
    // num drops to 0 before the objects go, and each pointer is nulled, so a second call or
    // getMidiName never touches a deleted port.
    num = 0;
    for (MidiOutEx*& port : midis) {
        delete port;
        port = nullptr;
    }
}

void MidiOut::init(ofxIniSettings& settings) {
    deletePorts();
    // All eight objects exist even if fewer ports open, because the dialogue and the name matching
    // query port lists on them.
    for (int i = 0; i < maxPorts; ++i)
        midis[i] = new MidiOutEx("MidiOut" + std::to_string(i));

    // Only the explicit value "NOTDEFINED" runs the dialogue; a missing key reads as "none" and
    // opens nothing.
    if (settings.get("midiout", "none") == "NOTDEFINED") {
        if (!runDeviceDialogue(settings))
            return;
    } else {
        midis[0]->listPorts();
    }

    num = 0;
    // Stops at the first slot set to "none", so "midiout2" is never read without "midiout1". num
    // counts the ports opened so far, in slot order.
    for (int p = 0; p < maxPorts; ++p) {
        std::string suffix = portSuffix(p);
        std::string name = settings.get("midiout" + suffix, "none");
        if (name == "none")
            break;
        std::vector<std::string> ports = midis[p]->getPortList();
        int match = -1;
        // Matches by substring, and the last match wins: name "USB" with ports "USB A" and "USB B"
        // opens "USB B".
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].find(name) != std::string::npos)
                match = static_cast<int>(i);
        if (match < 0) {
            std::cout << "Invalid MIDI configuration: " << name << " not found" << std::endl;
            if (!askContinue(*console))
                ofExit(2);
            // Going on keeps the ports opened so far; the later slots are not read.
            break;
        }
        if (!midis[p]->openPort(match)) {
            std::cout << "MIDI out open port failed " << p << std::endl;
            if (!askContinue(*console))
                ofExit(2);
            break;
        }
        std::cout << "MIDI out port opened " << p << " for " << midis[p]->getName() << std::endl;
        std::string programs = settings.get("instruments" + suffix, "");
        MidiInstruments::assignChannels(p, *midis[p], programs);
        noteCtl[p] = settings.get("midiout" + suffix + "note", "");
        veloCtl[p] = settings.get("midiout" + suffix + "velo", "");
        trackCtl[p] = settings.get("midiout" + suffix + "track", "");
        enveCtl[p] = settings.get("midiout" + suffix + "enve", "");
        ++num;
    }
    // Read whether or not any port opened.
    MidiInstruments::m_Effect = settings.get("effect", 1, MidiControl::controllerNumbers);
}

// Asks for the device when "midiout" is "NOTDEFINED" and saves the choice as "midiout" in
// config.ini. False when there is no device and the user goes on without one.
bool MidiOut::runDeviceDialogue(ofxIniSettings& settings) {
    // Named before either saveDevice call, and the single-device message prints it.
    settings.outputFilename = "config.ini";
    std::vector<std::string> ports = midis[0]->getPortList();
    if (ports.empty()) {
        std::cout << "No MIDI devices found." << std::endl;
        if (!askContinue(*console))
            ofExit(2);
        // Saving "none" means the next start skips the dialogue. Returning false leaves num at 0.
        saveDevice(settings, "none");
        return false;
    }
    size_t chosen = 0;
    if (ports.size() == 1) {
        std::cout << "The MIDI Out device will be saved in " << settings.outputFilename << ": "
                  << ports[0] << std::endl;
        std::cout << "Press Enter to continue." << std::flush;
        // A single device is taken without a choice; reading one character waits for Enter.
        console->get();
    } else {
        std::cout << "Found the following MIDI Out devices:" << std::endl;
        for (size_t i = 0; i < ports.size(); ++i)
            std::cout << i << " " << ports[i] << std::endl;
        while (true) {
            std::cout << "Enter the number of the MIDI Out device to use, or -1 to exit "
                         "application:"
                      << std::endl;
            std::string line;
            // The end of input ends the process rather than prompting forever.
            if (!std::getline(*console, line))
                ofExit(3);
            long answer = 0;
            // Blank or non-numeric lines prompt again, and so does a number at or past the list's
            // size.
            if (!parseInteger(line, answer))
                continue;
            if (answer < 0)
                ofExit(3);
            if (answer < static_cast<long>(ports.size())) {
                chosen = static_cast<size_t>(answer);
                break;
            }
        }
    }
    saveDevice(settings, ports[chosen]);
    return true;
}

void MidiOut::saveDevice(ofxIniSettings& settings, const std::string& name) {
    if (name.find_first_of("\r\n") != std::string::npos) {
        // Written out, it would break config.ini; it serves this run only.
        std::cout << "MIDI device name holds a line break, not saved in " << settings.outputFilename
                  << std::endl;
        settings.keys["midiout"] = name;
        return;
    }
    settings.set("midiout", name);
}

int MidiOut::routeIndex(int c) {
    int count = MidiInstruments::m_InstrNum;
    int port = c >> 8;
    // Wraps negative results too: with m_InstrNum 2, c = 773 gives port 3 and index 1, and port -1
    // also gives index 1. The count must be positive, which route checks.
    return (port % count + count) % count;
}

MidiOutEx* MidiOut::route(int c) {
    // A count of 0 would divide by zero in routeIndex.
    if (MidiInstruments::m_InstrNum <= 0)
        return nullptr;
    int index = routeIndex(c);
    return index < maxPorts ? midis[index] : nullptr;
}

void MidiOut::sendNoteOn(int c, int note, int velocity) {
    if (MidiOutEx* port = route(c))
        port->sendNoteOn(c & 0xff, note, velocity);
}

void MidiOut::sendNoteOff(int c, int note, int velocity) {
    if (MidiOutEx* port = route(c))
        port->sendNoteOff(c & 0xff, note, velocity);
}

void MidiOut::sendControlChange(int c, int control, int value) {
    // Only control changes and the controller-list methods drop a c of 0 or below.
    if (c <= 0)
        return;
    if (MidiOutEx* port = route(c))
        port->sendControlChange(c & 0xff, control, value);
}

void MidiOut::sendProgramChange(int c, int program) {
    if (MidiOutEx* port = route(c))
        port->sendProgramChange(c & 0xff, program);
}

void MidiOut::sendPitchBend(int c, int value) {
    if (MidiOutEx* port = route(c))
        port->sendPitchBend(c & 0xff, value);
}

const std::string* MidiOut::controlList(int port, int group) const {
    // Only these exact values are lists; a combination such as 3 gives null.
    switch (group) {
    case 1:
        return &veloCtl[port];
    case 2:
        return &noteCtl[port];
    case 4:
        return &enveCtl[port];
    case 8:
        return &trackCtl[port];
    default:
        return nullptr;
    }
}

void MidiOut::sendControls(int c, int group, int value) {
    // Nothing is sent for c <= 0, an unrouted c, or an unknown group.
    MidiOutEx* port = c > 0 ? route(c) : nullptr;
    const std::string* list = port ? controlList(routeIndex(c), group) : nullptr;
    if (!list)
        return;
    for (const std::string& item : controlItems(*list)) {
        // Items that do not start with an integer are reported and skipped; the rest go out in
        // list order.
        if (startsWithInteger(item))
            port->sendControlChange(c & 0xff, ofToInt(item), value);
        else
            std::cout << "ignored " << item << std::endl;
    }
}

std::string MidiOut::getControlName(int c, int group) {
    if (c <= 0 || !route(c))
        return "";
    const std::string* list = controlList(routeIndex(c), group);
    if (!list)
        return "???";
    size_t colon = list->find(':');
    return colon == std::string::npos ? *list : list->substr(colon + 1);
}

std::vector<int> MidiOut::getControls(int c, int group) {
    std::vector<int> numbers;
    // Unlike sendControls, this does not reject c <= 0.
    const std::string* list = route(c) ? controlList(routeIndex(c), group) : nullptr;
    if (!list)
        return numbers;
    for (const std::string& item : controlItems(*list))
        if (startsWithInteger(item))
            numbers.push_back(ofToInt(item));
    return numbers;
}

void MidiOut::stopAllNotes() {
    for (int p = 0; p < num; ++p)
        for (int channel = 1; channel <= 16; ++channel)
            midis[p]->sendControlChange(channel, 123, 0);
}

void MidiOut::centreBends() {
    for (int p = 0; p < num; ++p)
        midis[p]->centreBends();
}

void MidiOut::selectMidi(const std::string& text) {
    // A name matching an opened port wins. Otherwise "Synth=2" selects slot 2, and text without
    // "=" and without a match leaves the selection as it was.
    std::vector<std::string> items = ofSplitString(text, "=", true, true);
    if (items.empty())
        return;
    for (int i = 0; i < num; ++i) {
        if (midis[i]->getName() == items[0]) {
            selected = i;
            return;
        }
    }
    if (items.size() > 1) {
        int index = ofToInt(items[1]);
        // Only an existing port slot may be selected.
        if (index >= 0 && index < maxPorts)
            selected = index;
    }
}

std::string MidiOut::getMidiName(int index) {
    if (index < 0)
        index = selected;
    // A selected slot at or beyond num gives the empty string.
    return index < num && midis[index] ? midis[index]->getName() : std::string();
}

bool askContinue(std::istream& in) {
    std::cout << "Continue? (y/n) " << std::flush;
    char answer = 0;
    // operator>> skips leading blanks and reads one character; after "yes" the "es" stays in the
    // stream.
    if (!(in >> answer))
        return false;
    return answer == 'y' || answer == 'Y';
}

std::string MidiOut::sendCustomMidi(int key, ofxIniSettings& settings) {
    int port = selected;
    // key + 96 maps 1 to 'a', so key 1 reads "midictla" on port 0 and key 2 reads "midi2ctlb" on
    // port 2.
    std::string keyName = "midi" + portSuffix(port) + "ctl" + static_cast<char>(key + 96);
    std::string value = settings.get(keyName, "");
    if (value.empty())
        return "ERROR: no command found for " + keyName;
    const std::string quoted = value + " for " + keyName;
    // Commands with a number out of range are skipped, the rest of the list still goes out.
    std::string skipped;
    // Each ";" command is split at ","; an error returns at once, after the commands before it
    // have been sent.
    for (const std::string& command : ofSplitString(value, ";", true, true)) {
        std::vector<std::string> fields = ofSplitString(command, ",", true, true);
        if (fields.size() < 2)
            return "ERROR: invalid command " + quoted;
        std::vector<int> numbers;
        for (const std::string& field : fields)
            numbers.push_back(ofToInt(field));
        // A channel beyond 16 would reach another port, a number beyond 127 another message.
        bool channelInRange = inRange(numbers[1], 1, 16);
        // Trimmed, non-empty fields make fields[0][0] a real character; letters other than P, S
        // and C are passed over silently.
        switch (fields[0][0]) {
        case 'P':
            if (fields.size() < 3)
                return "ERROR: invalid program change command " + quoted;
            if (channelInRange && inRange(numbers[2], 0, 127))
                sendProgramChange(port * 256 + numbers[1], numbers[2]);
            else
                skipped += (skipped.empty() ? "" : ";") + command;
            break;
        case 'S':
            return "ERROR: sysex commands not implemented";
        case 'C':
            if (fields.size() < 4)
                return "ERROR: invalid control command " + quoted;
            if (channelInRange && inRange(numbers[2], 0, 127) && inRange(numbers[3], 0, 127))
                sendControlChange(port * 256 + numbers[1], numbers[2], numbers[3]);
            else
                skipped += (skipped.empty() ? "" : ";") + command;
            break;
        default:
            break;
        }
    }
    // The out-of-range commands are reported only after every other command in the list has been
    // sent.
    if (!skipped.empty())
        return "ERROR: number out of range in " + skipped + " for " + keyName;
    return keyName + " " + value;
}
