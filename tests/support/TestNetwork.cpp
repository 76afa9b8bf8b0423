/*
 * Builds network namespaces for a test by running iproute2 commands. The constructor makes a hub
 * namespace that holds bridge br0, each addNode makes a namespace joined to that bridge by a veth
 * pair, and the destructor deletes every namespace recorded in names. Names begin with "tenet" and
 * the process id, which lets a later run spot and delete namespaces of dead processes.
 */
#include "TestNetwork.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr const char* namePrefix = "tenet";

bool run(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    // A failing command fails the test but lets the caller go on.
    EXPECT_EQ(status, 0) << command;
    return status == 0;
}

// Namespaces of this kind whose test process is gone.
void removeStale() {
    FILE* list = popen("ip netns list 2>/dev/null", "r");
    if (!list)
        return;
    char line[256];
    std::vector<std::string> stale;
    while (std::fgets(line, sizeof line, list)) {
        std::string name(line);
        // A listed name may be followed by an id in parentheses, so only the text up to the first
        // space or newline is kept.
        name = name.substr(0, name.find_first_of(" \n"));
        if (name.rfind(namePrefix, 0) != 0)
            continue;
        // atoi stops at the dash, so "tenet4321-hub" gives 4321; ESRCH means there is no such
        // process, while EPERM would mean it still lives.
        int pid = std::atoi(name.c_str() + std::strlen(namePrefix));
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            stale.push_back(name);
    }
    pclose(list);
    for (const std::string& name : stale)
        std::system(("ip netns delete " + name + " >/dev/null 2>&1").c_str());
}
} // namespace

TestNetwork::TestNetwork() {
    removeStale();
    prefix = namePrefix + std::to_string(getpid()) + "-";
    hubName = prefix + "hub";
    if (!run("ip netns add " + hubName))
        return;
    names.push_back(hubName);
    run("ip -n " + hubName + " link add " + bridgeName() + " type bridge");
    run("ip -n " + hubName + " link set " + bridgeName() + " up");
}

TestNetwork::~TestNetwork() {
    // Reverse order removes nodes before the hub; deleting a node's namespace removes its eth0
    // and, with it, the veth peer on the bridge.
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        std::system(("ip netns delete " + *name + " >/dev/null 2>&1").c_str());
}

std::string TestNetwork::addNode(const std::string& address,
                                 const std::vector<std::string>& onLink) {
    // count advances even when creation fails, so a name is never reused.
    std::string name = prefix + std::to_string(++count);
    if (!run("ip netns add " + name))
        return "";
    // The name is recorded before setup, so a half-built node is still deleted.
    names.push_back(name);
    std::string port = "p" + std::to_string(count);
    std::string in = "ip -n " + name + " ";
    bool ok =
        run("ip -n " + hubName + " link add " + port + " type veth peer name eth0 netns " + name) &&
        run("ip -n " + hubName + " link set " + port + " master " + bridgeName() + " up") &&
        run(in + "addr add " + address + " brd + dev eth0") && run(in + "link set eth0 up") &&
        run(in + "link set lo up");
    for (const std::string& route : onLink)
        ok = ok && run(in + "route add " + route + " dev eth0");
    return ok ? name : "";
}

void TestNetwork::inside(const std::string& name, const std::function<void()>& fn) {
    // setns changes only the calling thread's namespace, so a separate thread leaves the test's
    // own thread where it was; joining keeps the captured references valid.
    std::thread worker([&] {
        int fd = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) {
            ADD_FAILURE() << "cannot enter " << name;
            if (fd >= 0)
                close(fd);
            return;
        }
        close(fd);
        fn();
    });
    worker.join();
}

std::vector<std::string> TestNetwork::exec(const std::string& name,
                                           const std::vector<std::string>& argv) {
    std::vector<std::string> full = {"/usr/sbin/ip", "netns", "exec", name};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}
