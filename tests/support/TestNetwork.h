#pragma once

#include <functional>
#include <string>
#include <vector>

// Network namespaces for one test, each with one interface (eth0) on a bridge that lives in a
// namespace of its own (the hub), so nothing is added to the host's own network. Names carry
// the process id; the destructor removes every namespace made (and so their interfaces), also
// when the test failed, and the constructor removes those left by test processes that died.
// Needs root and iproute2.
class TestNetwork {
public:
    TestNetwork();
    ~TestNetwork();
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    // A namespace whose eth0 holds address (with its prefix, e.g. "198.51.100.11/24") and an
    // on-link route for each of onLink (e.g. "203.0.113.0/24"); returns its name, empty on
    // failure (the test has then failed).
    std::string addNode(const std::string& address, const std::vector<std::string>& onLink = {});
    const std::string& hub() const { return hubName; }
    // The bridge's port for a node made by addNode, in the hub.
    static const char* bridgeName() { return "br0"; }

    // Runs fn on a thread that has entered the namespace; sockets made there stay in it.
    static void inside(const std::string& name, const std::function<void()>& fn);
    // The command line that runs a program in the namespace.
    static std::vector<std::string> exec(const std::string& name,
                                         const std::vector<std::string>& argv);

private:
    std::string prefix;
    std::string hubName;
    std::vector<std::string> names;
    int count = 0;
};
