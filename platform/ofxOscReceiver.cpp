/*
 * Reads UDP datagrams on its own socket thread. The thread polls, receives, asks the sender
 * filter, parses with oscpack into ofxOscMessage values, and pushes them into the bounded queue
 * under queueMutex. The public getters read the same queue under that mutex. setup binds the
 * socket and then starts the thread. The destructor clears running and joins before it closes the
 * socket, so the thread never polls a closed descriptor. Parsing runs without the lock. Any
 * exception while parsing drops the whole datagram.
 */
#include "ofxOscReceiver.h"

#include <osc/OscException.h>
#include <osc/OscReceivedElements.h>

#include <arpa/inet.h>
#include <cstdint>
#include <exception>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
// Deepest bundle nesting opened; deeper elements are dropped.
constexpr int maxBundleDepth = 8;
// How long the socket thread waits before it looks at its running flag again.
constexpr int pollMs = 100;

// One message as the program reads it; false for an argument type it does not take.
bool convert(const osc::ReceivedMessage& in, ofxOscMessage& out) {
    const char* address = in.AddressPattern();
    // A null address, or one not starting with '/', rejects the message.
    if (!address || address[0] != '/')
        return false;
    // Checked before reserveArgs, so the reservation is bounded by maxArguments.
    if (in.ArgumentCount() > static_cast<osc::uint32>(ofxOscReceiver::maxArguments))
        return false;
    out.setAddress(address);
    out.reserveArgs(in.ArgumentCount());
    for (auto arg = in.ArgumentsBegin(); arg != in.ArgumentsEnd(); ++arg) {
        switch (arg->TypeTag()) {
        case osc::INT32_TYPE_TAG:
            // The unchecked accessors rely on the tag the switch has just matched.
            out.addIntArg(arg->AsInt32Unchecked());
            break;
        case osc::FLOAT_TYPE_TAG:
            out.addFloatArg(arg->AsFloatUnchecked());
            break;
        case osc::STRING_TYPE_TAG:
            out.addStringArg(arg->AsStringUnchecked());
            break;
        case osc::SYMBOL_TYPE_TAG:
            out.addStringArg(arg->AsSymbolUnchecked());
            break;
        case osc::DOUBLE_TYPE_TAG:
            // Narrowed to float, so precision beyond float is lost.
            out.addFloatArg(static_cast<float>(arg->AsDoubleUnchecked()));
            break;
        case osc::INT64_TYPE_TAG: {
            osc::int64 v = arg->AsInt64Unchecked();
            constexpr osc::int64 lo = std::numeric_limits<int32_t>::min();
            constexpr osc::int64 hi = std::numeric_limits<int32_t>::max();
            // Out-of-range values are clamped, not wrapped. Example: 5000000000 becomes
            // 2147483647, and -5000000000 becomes -2147483648.
            out.addIntArg(static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v));
            break;
        }
        default:
            // Any other tag rejects the message, and through collectMessage the whole datagram.
            return false;
        }
    }
    return true;
}
void collectMessage(const osc::ReceivedMessage& in, std::vector<ofxOscMessage>& out) {
    ofxOscMessage message;
    // Throwing takes the same path as a malformed packet, so parse drops the datagram even when
    // earlier messages converted.
    if (!convert(in, message))
        throw osc::MalformedMessageException("unsupported or too many arguments");
    out.push_back(std::move(message));
}

// The outer bundle is depth 1. Example: a bundle at depth 8 is opened, but bundles inside it
// (depth 9) are skipped while its messages are kept.
void collectBundle(const osc::ReceivedBundle& bundle, int depth, std::vector<ofxOscMessage>& out) {
    for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
        if (!e->IsBundle())
            collectMessage(osc::ReceivedMessage(*e), out);
        else if (depth < maxBundleDepth)
            collectBundle(osc::ReceivedBundle(*e), depth + 1, out);
    }
}
} // namespace

ofxOscReceiver::~ofxOscReceiver() {
    // The thread sees the flag after at most one poll timeout, so the join can wait up to pollMs.
    running = false;
    if (thread.joinable())
        thread.join();
    if (socketFd >= 0)
        close(socketFd);
}

bool ofxOscReceiver::setup(int port) {
    // A receiver already bound refuses a second setup.
    if (port < 1 || port > 65535 || socketFd >= 0)
        return false;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<uint16_t>(port));
    // No SO_REUSEADDR: a port another program holds must fail here, not be shared.
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return false;
    }
    // Set before the thread starts, because the thread reads socketFd without a lock.
    socketFd = fd;
    running = true;
    thread = std::thread(&ofxOscReceiver::receiveLoop, this);
    return true;
}

size_t ofxOscReceiver::waitingMessages() {
    std::lock_guard<std::mutex> guard(queueMutex);
    return queue.messages();
}

bool ofxOscReceiver::getNextMessage(ofxOscMessage* message) {
    std::lock_guard<std::mutex> guard(queueMutex);
    // message must not be null.
    return queue.pop(*message);
}

size_t ofxOscReceiver::queuedBytes() {
    std::lock_guard<std::mutex> guard(queueMutex);
    return queue.bytes();
}

uint64_t ofxOscReceiver::droppedDatagrams() {
    std::lock_guard<std::mutex> guard(queueMutex);
    return queue.dropped();
}

void ofxOscReceiver::receiveLoop() {
    pthread_setname_np(pthread_self(), "OscReceiver");
    // The largest UDP payload: no valid datagram is cut.
    std::vector<char> buffer(65536);
    while (running) {
        pollfd pfd{socketFd, POLLIN, 0};
        // A timeout (0) or a poll error both loop back to check running.
        if (poll(&pfd, 1, pollMs) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t n = recvfrom(socketFd, buffer.data(), buffer.size(), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromSize);
        // Errors and empty datagrams are skipped.
        if (n <= 0)
            continue;
        // host stays empty if inet_ntop fails.
        char host[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
        int port = ntohs(from.sin_port);
        // The filter runs on this thread, outside queueMutex.
        if (senderFilter && !senderFilter(host, port))
            continue;
        // senderOf expects host byte order, hence ntohl.
        parse(buffer.data(), static_cast<size_t>(n), host, port,
              ofxOscQueue::senderOf(ntohl(from.sin_addr.s_addr), port));
    }
}

void ofxOscReceiver::parse(const char* data, size_t size, const std::string& host, int port,
                           uint64_t sender) {
    std::vector<ofxOscMessage> messages;
    try {
        // The packet, bundle and message constructors throw on malformed data, which is caught
        // below.
        osc::ReceivedPacket packet(data, size);
        if (packet.IsBundle())
            collectBundle(osc::ReceivedBundle(packet), 1, messages);
        else
            collectMessage(osc::ReceivedMessage(packet), messages);
    } catch (const std::exception&) {
        // Not valid OSC, or not what the program reads: the whole datagram is dropped.
        return;
    }
    // Every message of the datagram carries the same source.
    for (ofxOscMessage& m : messages)
        m.setRemoteEndpoint(host, port);
    // The lock covers only the push, so parsing never blocks readers.
    std::lock_guard<std::mutex> guard(queueMutex);
    // A refused push is counted by the queue itself.
    queue.push(sender, std::move(messages));
}
