#pragma once

#include <jack/jack.h>

#include <string>
#include <vector>

// Another program on the JACK server whose MIDI ports come and go: a client of the test made
// straight on libjack. It stays inactive (its ports are listed all the same): libjack's
// notification thread walks an active client's port list unguarded while ports come and go.
// The server lists ports by their number, and gives a new port the lowest number free, so
// ports added after others have gone take their places in the listings.
//
// Threads: used by one thread at a time.
class JackPortChurner {
public:
    explicit JackPortChurner(const std::string& name);
    ~JackPortChurner();
    JackPortChurner(const JackPortChurner&) = delete;
    JackPortChurner& operator=(const JackPortChurner&) = delete;

    // Registers count more MIDI ports, each with a name of its own: inputs (which an output
    // connects to) when receivers is true, else outputs.
    void add(size_t count, bool receivers);
    // Unregisters every port it registered.
    void removeAll();
    // Whether the full name is that of one of its ports.
    bool owns(const std::string& name) const;

private:
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ports;
    int made = 0;
};
