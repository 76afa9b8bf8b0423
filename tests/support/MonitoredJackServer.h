#pragma once

#include "support/JackServerProgram.h"

#include <memory>
#include <string>

// A JACK server of the test's own with a MIDI monitor on it (jack_midi_dump as client, one line
// in a file of folder for each message its port hears). Programs started in its scope use this
// server; the test bench's is theirs again afterwards. The test may kill the server under a
// program; at the end the server's place in JACK's registry is given back.
class MonitoredJackServer {
public:
    MonitoredJackServer(const std::string& server, const std::string& client,
                        const std::string& folder);
    ~MonitoredJackServer();
    MonitoredJackServer(const MonitoredJackServer&) = delete;
    MonitoredJackServer& operator=(const MonitoredJackServer&) = delete;

    // False when the server or the monitor's port was not there within 10 s each.
    bool ready() const { return monitorListed; }
    // The monitor's port, for "midiout".
    std::string monitorPort() const { return client + ":input"; }
    // The messages the monitor has heard.
    int heard() const;
    // Kills the server outright.
    void kill();

private:
    std::string server, client, folder;
    std::string benchServer;
    bool hadBenchServer = false;
    std::unique_ptr<JackServerProgram> jackd;
    std::unique_ptr<JackServerProgram> monitor;
    bool monitorListed = false;
};
