#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace osc {
class OutboundPacketStream;
}

enum ofxOscArgType { OFXOSC_TYPE_INT32, OFXOSC_TYPE_FLOAT, OFXOSC_TYPE_STRING };

// What the allocator adds to each block it hands out (glibc: a size word, 16-byte steps); the
// memory a received message or the queue holding it counts.
inline constexpr size_t ofxOscBlockOverhead = 16;

// One OSC message: an address and typed arguments in order. Reading an argument that does
// not exist, or a string as a number, gives 0 (a string from a number the empty string);
// numbers convert between int and float, a float read as int truncated and kept within the
// int range (NaN reads as 0).
class ofxOscMessage {
public:
    void setAddress(const std::string& address) { this->address = address; }
    const std::string& getAddress() const { return address; }

    // Room for count arguments, so that adding them takes no more memory than they need.
    void reserveArgs(size_t count) { args.reserve(count); }
    void addIntArg(int32_t value);
    void addFloatArg(float value);
    void addStringArg(const std::string& value);

    int getNumArgs() const { return static_cast<int>(args.size()); }
    ofxOscArgType getArgType(int index) const;
    // The type's name: "int32", "float" or "string"; "unknown" for an index without argument.
    std::string getArgTypeName(int index) const;
    int32_t getArgAsInt32(int index) const;
    float getArgAsFloat(int index) const;
    std::string getArgAsString(int index) const;

    // Where a received message came from: the datagram's source (dotted IPv4) and UDP port.
    // Empty and 0 for a message built here.
    void setRemoteEndpoint(const std::string& host, int port);
    const std::string& getRemoteIp() const { return remoteHost; }
    int getRemotePort() const { return remotePort; }

    // The memory the message holds: the object itself and every block it allocated, each
    // with the allocator's own overhead.
    size_t memoryUsed() const;

private:
    // Eight bytes an argument: a string argument holds the index of its text in texts.
    struct Arg {
        ofxOscArgType type;
        union {
            int32_t intValue;
            float floatValue;
            uint32_t textIndex;
        };
    };
    const Arg* arg(int index) const;

    std::string address;
    std::vector<Arg> args;
    std::vector<std::string> texts;
    std::string remoteHost;
    int remotePort = 0;
};

// Appends the message (address, type tags and arguments) to packet, inside whatever bundle is
// open there; throws osc::Exception when the packet has no room for it.
void ofxOscAppendMessage(osc::OutboundPacketStream& packet, const ofxOscMessage& message);
