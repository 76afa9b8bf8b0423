/*
 * Registers and unregisters MIDI ports on a JACK client opened without starting a server. A failed
 * open records a test failure and leaves client null, after which add, removeAll and owns do
 * nothing or answer false.
 */
#include "JackPortChurner.h"

#include "JackTestPort.h"

#include <gtest/gtest.h>

#include <algorithm>

JackPortChurner::JackPortChurner(const std::string& name) {
    std::string clientName = JackTestPort::prefix() + name;
    jack_status_t status;
    client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!client)
        ADD_FAILURE() << "cannot open the JACK client " << clientName
                      << " (run the tests under tools/with-testbench.sh)";
}

JackPortChurner::~JackPortChurner() {
    if (client)
        jack_client_close(client);
}

void JackPortChurner::add(size_t count, bool receivers) {
    for (size_t i = 0; client && i < count; ++i) {
        // made only grows, so a port added after removeAll still gets an unused name: churn0 to
        // churn2, then churn3.
        std::string name = "churn" + std::to_string(made++);
        // A port JACK refuses is skipped, so fewer than count ports may be added.
        if (jack_port_t* port =
                jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                   receivers ? JackPortIsInput : JackPortIsOutput, 0))
            ports.push_back(port);
    }
}

void JackPortChurner::removeAll() {
    for (jack_port_t* port : ports)
        jack_port_unregister(client, port);
    ports.clear();
}

bool JackPortChurner::owns(const std::string& name) const {
    return std::any_of(ports.begin(), ports.end(),
                       [&](jack_port_t* port) { return name == jack_port_name(port); });
}
