#pragma once

#include <jack/jack.h>

#include <string>
#include <vector>

// Another program on the JACK server whose MIDI input ports come and go: a client of the test
// made straight on libjack. It stays inactive (its ports are listed all the same): libjack's
// notification thread walks an active client's port list unguarded while ports come and go.
//
// Threads: used by one thread at a time.
class JackPortChurner {
public:
    explicit JackPortChurner(const std::string& name);
    ~JackPortChurner();
    JackPortChurner(const JackPortChurner&) = delete;
    JackPortChurner& operator=(const JackPortChurner&) = delete;

    // Registers one more MIDI input port with a name of its own, then unregisters the oldest
    // while more than keep are registered.
    void churn(size_t keep);

private:
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ports;
    int made = 0;
};
