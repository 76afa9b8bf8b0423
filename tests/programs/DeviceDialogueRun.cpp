// The device dialogue of the MIDI router in a process of its own, for the cases that end the
// program: on the JACK server named server, `ports` receivers for the router to list, then the
// router opened in the current folder, answered with answers. Ends with the router's status, 0
// when it goes on, 10 when a port does not start.
//
// A program rather than a forked child of the test: libjack's state belongs to the process,
// and a child forked from one that has opened a JACK client shares it, so that the server no
// longer sees the child's clients end with it and stalls on them.
//
// Usage: te_device_dialogue_run <server> <ports> <answers>

#include "playback/MidiOut.h"
#include "support/JackTestClient.h"
#include "support/JackTestPort.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <server> <ports> <answers>" << std::endl;
        return 1;
    }
    setenv("JACK_DEFAULT_SERVER", argv[1], 1);
    std::vector<std::unique_ptr<JackTestClient>> ports;
    for (int i = 0; i < std::stoi(argv[2]); ++i) {
        ports.push_back(std::make_unique<JackTestClient>(
            JackTestPort::prefix() + "p" + std::to_string(i), "in", true));
        if (!ports.back()->isOpen()) {
            std::cout << ports.back()->problem() << std::endl;
            return 10;
        }
    }
    ofxIniSettings settings;
    settings.load("config.ini");
    std::istringstream answers(argv[3]);
    MidiOut midiOut;
    midiOut.console = &answers;
    midiOut.init(settings);
    return 0;
}
