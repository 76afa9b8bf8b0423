#include "ofxMidiJack.h"

#include "ofxMidiJackPort.h"

#include <jack/midiport.h>
#include <jack/thread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

constexpr const char* clientName = "TE";
// A cycle lasts a few milliseconds; a server that runs none for this long is stuck.
constexpr auto cycleWait = std::chrono::seconds(2);
// Bounds the wait for a closing output's queued messages to leave.
constexpr auto sendWait = std::chrono::seconds(1);
constexpr auto pollStep = std::chrono::milliseconds(1);
constexpr auto exitCloseWait = std::chrono::seconds(2);

// Keeps the program's exit signals off the threads started in its scope (they inherit the
// mask): libjack takes a read or wait that a signal interrupts for the loss of the server, and
// the program's handlers do not restart calls.
class ExitSignalsBlocked {
public:
    ExitSignalsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    }
    ~ExitSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    ExitSignalsBlocked(const ExitSignalsBlocked&) = delete;
    ExitSignalsBlocked& operator=(const ExitSignalsBlocked&) = delete;

private:
    sigset_t previous;
};

std::mutex instanceMutex;
ofxMidiJack* instance = nullptr;
std::atomic<ofxMidiJack::CycleProbe> cycleProbe{nullptr};
std::atomic<ofxMidiJack::ClientClose> clientClose{nullptr};

// libjack words a missing server in five lines of its own; the program says it in one. What
// libjack says while the client opens is left out, later messages it writes as it would.
std::atomic<bool> clientOpening{false};

void libjackSays(const char* text) {
    if (!clientOpening.load())
        std::fprintf(stderr, "%s\n", text);
}

const char* direction(bool input) {
    return input ? "MIDI in" : "MIDI out";
}

// Writes what the program queued into the port's buffer for this cycle. A message the
// buffer has no room for stays queued for the next cycle. A port that no object holds sends
// nothing.
void giveOut(ofxMidiJackPort* port, void* buffer) {
    jack_midi_clear_buffer(buffer);
    if (!port)
        return;
    ofxMidiRing::Message message;
    while (port->ring.peek(message)) {
        // Checked first: libjack prints when a write does not fit.
        if (jack_midi_max_event_size(buffer) < message.size ||
            jack_midi_event_write(buffer, 0, message.bytes, message.size) != 0)
            break;
        port->ring.pop(message);
    }
}

// Copies what arrived in this cycle for the delivery thread; true when there is something
// for it to do.
bool takeIn(ofxMidiJackPort* port, void* buffer, jack_nframes_t cycleStart) {
    uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        if (!port->ring.write(event.buffer, event.size, cycleStart + event.time))
            port->dropped.fetch_add(1, std::memory_order_relaxed);
    }
    return count > 0;
}
} // namespace

ofxMidiJack& ofxMidiJack::shared() {
    std::lock_guard<std::mutex> guard(instanceMutex);
    // The client of a parent process is not ours to use: a forked child makes its own and
    // leaves the parent's copy alone.
    if (!instance || !instance->ownedHere())
        instance = new ofxMidiJack();
    return *instance;
}

ofxMidiJack::ofxMidiJack() : owner(getpid()) {
    takerBytes.reserve(ofxMidiRing::maxMessage);
}

void ofxMidiJack::probeCycles(CycleProbe probe) {
    cycleProbe.store(probe);
}

void ofxMidiJack::closeClientWith(ClientClose close) {
    clientClose.store(close);
}

bool ofxMidiJack::ownedHere() const {
    return owner == getpid();
}

bool ofxMidiJack::openClientLocked() {
    if (gone.load()) {
        // Before the first port no delivery thread runs to report the loss.
        if (!running.load() && client && !goneReported) {
            goneReported = true;
            std::cout << goneReport() << std::endl;
        }
        closeClientLocked();
    }
    if (client)
        return true;
    if (triedToConnect || closedForGood)
        return false;
    triedToConnect = true;
    // libjack's threads start within this scope.
    ExitSignalsBlocked blocked;
    jack_status_t status;
    jack_set_error_function(libjackSays);
    jack_set_info_function(libjackSays);
    clientOpening = true;
    client = jack_client_open(clientName, JackNoStartServer, &status);
    clientOpening = false;
    if (!client) {
        std::cout << "MIDI: no JACK server is running; going on without MIDI" << std::endl;
        return false;
    }
    cycleClient = client;
    clientPrefix = std::string(jack_get_client_name(client)) + ":";
    sampleRate = jack_get_sample_rate(client);
    jack_set_process_callback(client, process, this);
    jack_on_info_shutdown(client, serverGone, this);
    std::atexit(closeAtExit);
    // A process that let a worker go on its way out ends without its static objects.
    std::at_quick_exit(closeAtExit);
    return true;
}

bool ofxMidiJack::activateLocked() {
    if (!openClientLocked())
        return false;
    if (running.load())
        return true;
    // libjack's process thread and the delivery thread start within this scope.
    ExitSignalsBlocked blocked;
    bool registered = true;
    for (size_t slot = 0; slot < handles.size(); ++slot) {
        bool input = slot >= portsEach;
        std::string name = (input ? "MidiIn" : "MidiOut") + std::to_string(slot % portsEach);
        handles[slot] = jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                           input ? JackPortIsInput : JackPortIsOutput, 0);
        registered = registered && handles[slot];
    }
    if (!registered || jack_activate(client) != 0) {
        std::cout << "MIDI: cannot start the JACK client; going on without MIDI" << std::endl;
        closeClientLocked();
        return false;
    }
    running = true;
    delivery = std::thread([this] { deliveryLoop(); });
    pthread_setname_np(delivery.native_handle(), "JackMidiDeliver");
    return true;
}

void ofxMidiJack::runAsInputThread(pthread_t thread, const char* what) {
    std::lock_guard<std::mutex> guard(mutex);
    if (!client || !jack_is_realtime(client))
        return;
    sched_param param{};
    param.sched_priority = std::max(1, jack_client_real_time_priority(client) - 1);
    if (int error = pthread_setschedparam(thread, SCHED_FIFO, &param))
        std::cout << "MIDI in: no realtime scheduling for " << what << " (" << std::strerror(error)
                  << "); under load its messages may leave a period late" << std::endl;
}

void ofxMidiJack::closeClientLocked() {
    if (!client)
        return;
    // Also deactivates: once it returns no process cycle runs, and the ports are gone.
    jack_client_close(client);
    client = nullptr;
    running = false;
}

void ofxMidiJack::closeClientAtExitLocked() {
    if (!client)
        return;
    jack_deactivate(client);
    running = false;
    jack_client_t* closing = client;
    client = nullptr;
    ClientClose close = clientClose.load();
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([closing, close, closed] {
        (close ? close : jack_client_close)(closing);
        closed->set_value();
    }).detach();
    if (done.wait_for(exitCloseWait) == std::future_status::timeout)
        std::cout << "MIDI: the JACK client did not close in time; the server will drop it"
                  << std::endl;
}

int ofxMidiJack::process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<ofxMidiJack*>(arg);
    jack_nframes_t cycleStart = jack_last_frame_time(self->cycleClient);
    bool took = false;
    for (size_t slot = 0; slot < self->handles.size(); ++slot) {
        ofxMidiJackPort* port = self->cyclePorts[slot].load(std::memory_order_acquire);
        if (CycleProbe probe = port ? cycleProbe.load(std::memory_order_relaxed) : nullptr)
            probe(port);
        bool input = slot >= portsEach;
        if (input && !port)
            continue;
        void* buffer = jack_port_get_buffer(self->handles[slot], frames);
        if (!buffer)
            continue;
        if (input)
            took = takeIn(port, buffer, cycleStart) || took;
        else
            giveOut(port, buffer);
    }
    if (took)
        (self->taken.load(std::memory_order_acquire) ? self->arrivedForTaker : self->wake).raise();
    self->cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

void ofxMidiJack::serverGone(jack_status_t, const char* reason, void* arg) {
    // Runs like a signal handler: it only notes the loss and wakes the delivery thread.
    auto* self = static_cast<ofxMidiJack*>(arg);
    if (reason) {
        std::strncpy(self->goneReason, reason, sizeof self->goneReason - 1);
        self->goneReason[sizeof self->goneReason - 1] = '\0';
    }
    self->gone.store(true);
    self->wake.raise();
}

void ofxMidiJack::closeAtExit() {
    ofxMidiJack* self = instance;
    if (!self || !self->ownedHere())
        return;
    self->stopping = true;
    self->wake.raise();
    if (self->delivery.joinable() && self->delivery.get_id() != std::this_thread::get_id())
        self->delivery.join();
    std::lock_guard<std::mutex> guard(self->mutex);
    // The last notes the program sent (its final note-offs) leave before the client goes.
    self->waitUntilSent(self->ports);
    self->closeClientAtExitLocked();
    self->closedForGood = true;
}

std::vector<std::string> ofxMidiJack::listPorts(bool receivers) {
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<std::string> names;
    if (!openClientLocked())
        return names;
    const char** found = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        receivers ? JackPortIsInput : JackPortIsOutput);
    for (const char** name = found; name && *name; ++name)
        // The program's own ports are no devices to connect to.
        if (std::strncmp(*name, clientPrefix.c_str(), clientPrefix.size()) != 0)
            names.push_back(*name);
    if (found)
        jack_free(found);
    return names;
}

ofxMidiJackPort* ofxMidiJack::openOutput(const std::string& target) {
    return openPort(target, false, nullptr, nullptr);
}

ofxMidiJackPort* ofxMidiJack::openInput(const std::string& source, Deliver deliver, void* context) {
    return openPort(source, true, deliver, context);
}

ofxMidiJackPort* ofxMidiJack::openPort(const std::string& other, bool input, Deliver deliver,
                                       void* context) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!activateLocked())
        return nullptr;
    size_t slot = input ? portsEach : 0;
    size_t end = slot + portsEach;
    while (slot < end && slotTaken[slot])
        ++slot;
    if (slot == end) {
        std::cout << direction(input) << ": too many ports open, " << other << " not opened"
                  << std::endl;
        return nullptr;
    }
    auto* port = new ofxMidiJackPort(input, other);
    port->jack = this;
    port->handle = handles[slot];
    port->slot = slot;
    port->deliver = deliver;
    port->context = context;
    slotTaken[slot] = true;
    ports.push_back(port);
    cyclePorts[slot].store(port, std::memory_order_release);
    std::string own = jack_port_name(port->handle);
    // By name: a port that another client adds or removes meanwhile cannot take its place.
    int result = input ? jack_connect(client, other.c_str(), own.c_str())
                       : jack_connect(client, own.c_str(), other.c_str());
    lock.unlock();
    if (result != 0 && result != EEXIST) {
        std::cout << direction(input) << ": cannot connect to " << other << std::endl;
        close(port);
        return nullptr;
    }
    // The server puts a new connection in force at a cycle's start, later under a busy graph:
    // what is sent before then (the programs chosen at start-up) would go nowhere.
    waitForConnection(port->handle, true);
    return port;
}

void ofxMidiJack::waitForConnection(jack_port_t* handle, bool connected) {
    for (auto until = Clock::now() + cycleWait; Clock::now() < until;) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (!client || gone.load() || (jack_port_connected(handle) > 0) == connected)
                return;
        }
        std::this_thread::sleep_for(pollStep);
    }
}

bool ofxMidiJack::waitForCycle() {
    // The cycle running now (counted when it ends) may have seen the port; the one after it
    // began later.
    uint64_t target = cycles.load(std::memory_order_acquire) + 2;
    auto until = Clock::now() + cycleWait;
    while (cycles.load(std::memory_order_acquire) < target) {
        // No cycle runs once the client is closed; after the server is gone the caller closes
        // it before freeing anything.
        if (!running.load() || gone.load())
            return true;
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(pollStep);
    }
    return true;
}

void ofxMidiJack::waitUntilSent(const std::vector<ofxMidiJackPort*>& outputs) {
    auto queued = [&] {
        return std::any_of(outputs.begin(), outputs.end(), [](ofxMidiJackPort* port) {
            return !port->input && !port->ring.empty();
        });
    };
    auto until = Clock::now() + sendWait;
    while (queued()) {
        if (!running.load() || gone.load() || Clock::now() > until)
            return;
        std::this_thread::sleep_for(pollStep);
    }
    // The cycle that took the last message has ended, and the one after it has cleared the
    // port's buffer: what was written there has been read.
    waitForCycle();
}

void ofxMidiJack::close(ofxMidiJackPort* port) {
    if (!port)
        return;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // A port of a parent process's client, in a forked child: only its memory is ours.
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) {
            delete port;
            return;
        }
    }
    if (!port->input)
        waitUntilSent({port});
    // In the order of every thread's loads, so that a pass that begins later cannot see it.
    cyclePorts[port->slot].store(nullptr);
    bool passed = waitForCycle();
    if (port->input)
        waitForTakerPass();
    {
        std::lock_guard<std::mutex> guard(mutex);
        ports.erase(std::find(ports.begin(), ports.end(), port));
        if (gone.load())
            closeClientLocked();
        if (client && !passed) {
            // A cycle that saw the port may not have ended: keep it and its slot, unused.
            std::cout << direction(port->input) << ": JACK ran no cycle in time, the port to "
                      << port->other << " stays" << std::endl;
            stranded.push_back(port);
            return;
        }
        if (client)
            jack_port_disconnect(client, port->handle);
    }
    // The slot is free once the server has put the disconnection in force: a port opened on
    // it then knows its new connection from the old one.
    waitForConnection(port->handle, false);
    {
        std::lock_guard<std::mutex> guard(mutex);
        slotTaken[port->slot] = false;
    }
    delete port;
}

void ofxMidiJack::send(ofxMidiJackPort* port, const unsigned char* bytes, size_t size) {
    ofxMidiJack* jack = port->jack;
    // The loss of the server has been reported; what is sent since goes nowhere.
    if (jack->gone.load(std::memory_order_relaxed))
        return;
    bool written =
        port->sounding.admit(bytes, size, ofxMidiRing::recordBytes(size), port->ring.space()) &&
        port->ring.write(bytes, size);
    if (!written && port->dropped.fetch_add(1, std::memory_order_relaxed) == 0)
        jack->wake.raise();
}

void ofxMidiJack::deliverFrom(ofxMidiJackPort* port, std::vector<unsigned char>& bytes) {
    ofxMidiRing::Message message;
    while (port->ring.read(message)) {
        double deltatime = port->stamped
                               ? static_cast<uint32_t>(message.frame - port->lastFrame) / sampleRate
                               : 0.0;
        port->lastFrame = message.frame;
        port->stamped = true;
        bytes.assign(message.bytes, message.bytes + message.size);
        port->deliver(deltatime, &bytes, port->context);
    }
}

void ofxMidiJack::deliverLocked() {
    std::vector<unsigned char> bytes;
    for (ofxMidiJackPort* port : ports)
        if (port->input)
            deliverFrom(port, bytes);
}

bool ofxMidiJack::takeDeliveries() {
    std::lock_guard<std::mutex> guard(mutex);
    if (taken.load())
        return false;
    taken.store(true, std::memory_order_release);
    return true;
}

void ofxMidiJack::releaseDeliveries() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        taken.store(false, std::memory_order_release);
    }
    // What came meanwhile is handed out by the delivery thread again.
    wake.raise();
}

void ofxMidiJack::deliverTaken() {
    // Like the cycle, it finds the open inputs in the table that close takes a port out of
    // before it waits for this pass to end.
    takerPasses.fetch_add(1);
    for (size_t slot = portsEach; slot < cyclePorts.size(); ++slot)
        if (ofxMidiJackPort* port = cyclePorts[slot].load())
            deliverFrom(port, takerBytes);
    takerPasses.fetch_add(1);
}

void ofxMidiJack::waitForTakerPass() {
    uint64_t passes = takerPasses.load();
    if (passes % 2 == 0)
        return;
    // A pass hands on only what the rings hold; its listeners only queue.
    while (takerPasses.load() == passes)
        std::this_thread::sleep_for(pollStep);
}

std::vector<std::string> ofxMidiJack::serviceLocked(int64_t& nextReportMs) {
    std::vector<std::string> lines;
    if (gone.load() && !goneReported) {
        goneReported = true;
        lines.push_back(goneReport());
        closeClientLocked();
    }
    if (!taken.load())
        deliverLocked();
    nextReportMs = -1;
    for (ofxMidiJackPort* port : ports) {
        port->drops.count(port->dropped.exchange(0));
        std::string line = port->drops.take();
        if (!line.empty())
            lines.push_back(line);
        int64_t due = port->drops.dueInMs();
        if (due >= 0 && (nextReportMs < 0 || due < nextReportMs))
            nextReportMs = due;
    }
    return lines;
}

std::string ofxMidiJack::goneReport() const {
    std::string reason = goneReason[0] ? std::string(" (") + goneReason + ")" : "";
    return "MIDI: the JACK server has gone away" + reason + "; going on without MIDI";
}

void ofxMidiJack::deliveryLoop() {
    int64_t nextReportMs = -1;
    while (!stopping.load()) {
        // Wakes on what a cycle took, a drop, the server's loss or a report that falls due.
        auto wait = nextReportMs < 0 ? std::chrono::milliseconds(1000)
                                     : std::chrono::milliseconds(nextReportMs);
        wake.waitUntil(Clock::now() + wait);
        if (stopping.load())
            return;
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> guard(mutex);
            lines = serviceLocked(nextReportMs);
        }
        for (const std::string& line : lines)
            std::cout << line << std::endl;
    }
}
