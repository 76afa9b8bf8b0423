#include "JackPortChurner.h"

#include "JackTestPort.h"

#include <gtest/gtest.h>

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

void JackPortChurner::churn(size_t keep) {
    if (!client)
        return;
    std::string name = "churn" + std::to_string(made++);
    if (jack_port_t* port =
            jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0))
        ports.push_back(port);
    while (ports.size() > keep) {
        jack_port_unregister(client, ports.front());
        ports.erase(ports.begin());
    }
}
