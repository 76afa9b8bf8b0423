/*
 * Writes tconfig.ini for the remote controller: the routes are dumped first, then the text lists
 * chords, destinations, drum types, MIDI ports, each port's programs and this host's OSC address.
 */
#include "testApp.h"

#include "engine/DrumKit.h"
#include "engine/Melody.h"
#include "engine/MidiInstruments.h"
#include "engine/StringTrim.h"
#include "platform/ofClock.h"
#include "platform/ofFileUtils.h"

#include <functional>
#include <string>

namespace {
// The texts of name(0), name(1), ... up to the first empty one, joined with ",".
std::string listUntilEmpty(const std::function<std::string(int)>& name, int most) {
    // Stops at the first empty name or at most, whichever comes first; oneLine keeps each item on
    // one line.
    std::string list;
    for (int i = 0; i < most; ++i) {
        std::string item = name(i);
        if (item.empty())
            break;
        list += (i > 0 ? "," : "") + oneLine(item);
    }
    return list;
}

// The programs of the port's channels 1, 2, ... up to the first channel without one.
std::string programList(int port) {
    std::string list;
    for (int channel = 1; channel <= 16; ++channel) {
        // Programs are keyed by port times 256 plus channel: port 1 channel 2 is key 258.
        int program = MidiInstruments::getProgram(port * 256 + channel);
        if (program < 0)
            break;
        list += (channel > 1 ? "," : "") + std::to_string(program);
    }
    return list;
}
} // namespace

void testApp::saveTecConfig() {
    int oscPort = replicator.listenPort();
    // A listen port of 0 means no OSC input, so a configuration would point the controller
    // nowhere.
    if (oscPort == 0) {
        info.publish("the TE is not configured for remote control.", ofColor::aqua, 2000);
        return;
    }
    // The same stamp goes into the routes name and to dumpRoutes, so the configuration names the
    // file that dump writes.
    std::string stamp = ofGetTimestampString("%Y%m%d-%H%M%S");
    std::string routes = "routes-" + stamp + ".txt";
    // A failed routes file is reported by the controller; the configuration would name it.
    if (!controller.dumpRoutes("routes", stamp, imageName.c_str()))
        return;
    if (ofReplaceFile("tconfig.ini", tecConfigText(routes, oscPort)))
        info.publish("the TE Control configuration has been saved.", ofColor::gray, 2000);
    else
        info.publish("cannot write tconfig.ini", ofColor::red, 2000);
}

std::string testApp::tecConfigText(const std::string& routesName, int oscPort) {
    // Each value passes through oneLine so that no name can break the key=value lines.
    std::string text = "routes=" + oneLine(routesName) + "\n";
    text += "image=" + oneLine(imageName) + "\n";
    text += "chords=" + listUntilEmpty([](int i) { return Melody::getChordName(i); }, 16) + "\n";
    text += "dests=" + listUntilEmpty([](int i) { return Melody::getDestName(i); }, 16) + "\n";
    text += "# All possible drum types, see "
            "https://en.wikipedia.org/wiki/General_MIDI#Percussion\n";
    text += "drumkit=";
    // Lists every drum type by number, numDrumTypes entries.
    for (int i = 0; i < DrumKit::numDrumTypes; ++i)
        text += (i > 0 ? "," : "") + std::to_string(DrumKit::getDrumType(i));
    text += "\n# midi devices\n";
    std::string ports =
        listUntilEmpty([this](int i) { return midiOut.getMidiName(i); }, MidiOut::maxPorts);
    text += "midis=" + ports + "\n";
    text += "# All instruments are listed here "
            "https://en.wikipedia.org/wiki/General_MIDI#Program_change_events\n";
    // Ports are taken up to the first without a name, as in the midis list; port 0 writes
    // "instruments", port 1 "instruments1", and so on.
    for (int port = 0; port < MidiOut::maxPorts && !midiOut.getMidiName(port).empty(); ++port)
        text +=
            "instruments" + (port > 0 ? std::to_string(port) : "") + "=" + programList(port) + "\n";
    text += "# OSC host and port\n";
    text += "remote=" + oneLine(Replicator::getThisIp()) + "\n";
    text += "oscPort=" + std::to_string(oscPort) + "\n";
    // Discovery is always written as on.
    text += "discovery=true\n";
    return text;
}
