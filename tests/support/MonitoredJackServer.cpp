/*
 * Starts a JACK server for the test plus a jack_midi_dump client whose lines go to heard.txt, then
 * waits up to 10 s for the monitor's port to be listed, which ready() reports. While the object
 * lives, JACK_DEFAULT_SERVER names this server. The destructor puts the earlier value back, stops
 * the monitor and then the server, and hands back the server's registry place.
 */
#include "support/MonitoredJackServer.h"

#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

MonitoredJackServer::MonitoredJackServer(const std::string& server, const std::string& client,
                                         const std::string& folder)
    : server(server), client(client), folder(folder) {
    jackd = startJackd(server, folder + "/jackd.txt");
    // With no server nothing else is set up, and the destructor returns at once as well.
    if (!jackd)
        return;
    monitor = std::make_unique<JackServerProgram>(
        std::vector<std::string>{"stdbuf", "-oL", "jack_midi_dump", client}, server,
        folder + "/heard.txt");
    const std::string listPorts =
        "jack_lsp -s " + server + " 2>/dev/null | grep -q " + monitorPort();
    // Polls jack_lsp every 50 ms; on timeout monitorListed stays false.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !monitorListed && std::chrono::steady_clock::now() < until;) {
        monitorListed = std::system(listPorts.c_str()) == 0;
        if (!monitorListed)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Kept so the destructor can restore the bench's value, or unset the variable when it was
    // absent.
    if (const char* bench = std::getenv("JACK_DEFAULT_SERVER")) {
        benchServer = bench;
        hadBenchServer = true;
    }
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
}

MonitoredJackServer::~MonitoredJackServer() {
    if (!jackd)
        return;
    if (hadBenchServer)
        setenv("JACK_DEFAULT_SERVER", benchServer.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
    // The monitor is a client of this server, so it is stopped before the server.
    monitor.reset();
    jackd.reset();
    giveBackServerPlace(server, folder + "/jackd-again.txt");
}

int MonitoredJackServer::heard() const {
    std::string text = readTextFile(folder + "/heard.txt");
    // The monitor writes one line per message, so counting newlines counts messages.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void MonitoredJackServer::kill() {
    if (jackd)
        jackd->stop();
}
