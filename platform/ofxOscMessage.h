#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace osc {
class OutboundPacketStream;
}

enum ofxOscArgType { OFXOSC_TYPE_INT32, OFXOSC_TYPE_FLOAT, OFXOSC_TYPE_STRING };

// One OSC message: an address and typed arguments in order. Reading an argument that does
// not exist, or a string as a number, gives 0 (a string from a number the empty string);
// numbers convert between int and float, a float read as int truncated and kept within the
// int range (NaN reads as 0).
class ofxOscMessage {
public:
    void setAddress(const std::string& address) { this->address = address; }
    const std::string& getAddress() const { return address; }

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

private:
    struct Arg {
        ofxOscArgType type;
        int32_t intValue = 0;
        float floatValue = 0;
        std::string text;
    };
    const Arg* arg(int index) const;

    std::string address;
    std::vector<Arg> args;
    std::string remoteHost;
    int remotePort = 0;
};

// Appends the message (address, type tags and arguments) to packet, inside whatever bundle is
// open there; throws osc::Exception when the packet has no room for it.
void ofxOscAppendMessage(osc::OutboundPacketStream& packet, const ofxOscMessage& message);
