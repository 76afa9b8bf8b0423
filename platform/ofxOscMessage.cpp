/*
 * Stores OSC arguments as compact tagged values, with the strings held apart in texts and
 * addressed by index. The getters convert between the stored types, and ofxOscAppendMessage writes
 * the arguments to an oscpack stream through those getters. memoryUsed adds the object's size to
 * each heap block it holds.
 */
#include "ofxOscMessage.h"

#include <osc/OscOutboundPacketStream.h>

#include <cmath>
#include <limits>

namespace {
// A default string holds only its inline capacity, so any larger capacity means a heap block.
const size_t inlineTextCapacity = std::string().capacity();

size_t heapBytes(const std::string& text) {
    // The block holds the capacity plus a terminating byte, plus the allocator's overhead.
    return text.capacity() > inlineTextCapacity ? text.capacity() + 1 + ofxOscBlockOverhead : 0;
}

template <typename T> size_t heapBytes(const std::vector<T>& items) {
    // A vector with no capacity owns no block.
    return items.capacity() ? items.capacity() * sizeof(T) + ofxOscBlockOverhead : 0;
}
} // namespace

void ofxOscMessage::addIntArg(int32_t value) {
    // The union is value-initialised through {}, and then only the member that matches the type is
    // set.
    Arg a{OFXOSC_TYPE_INT32, {}};
    a.intValue = value;
    args.push_back(a);
}

void ofxOscMessage::addFloatArg(float value) {
    Arg a{OFXOSC_TYPE_FLOAT, {}};
    a.floatValue = value;
    args.push_back(a);
}

void ofxOscMessage::addStringArg(const std::string& value) {
    Arg a{OFXOSC_TYPE_STRING, {}};
    // The index is taken before push_back, so it is the new text's position.
    a.textIndex = static_cast<uint32_t>(texts.size());
    texts.push_back(value);
    args.push_back(a);
}

const ofxOscMessage::Arg* ofxOscMessage::arg(int index) const {
    return index >= 0 && index < getNumArgs() ? &args[index] : nullptr;
}

ofxOscArgType ofxOscMessage::getArgType(int index) const {
    const Arg* a = arg(index);
    // An index with no argument reports INT32, and that argument's getter then returns 0.
    return a ? a->type : OFXOSC_TYPE_INT32;
}

std::string ofxOscMessage::getArgTypeName(int index) const {
    const Arg* a = arg(index);
    if (!a)
        return "unknown";
    switch (a->type) {
    case OFXOSC_TYPE_INT32:
        return "int32";
    case OFXOSC_TYPE_FLOAT:
        return "float";
    case OFXOSC_TYPE_STRING:
        return "string";
    }
    return "unknown";
}

int32_t ofxOscMessage::getArgAsInt32(int index) const {
    const Arg* a = arg(index);
    if (!a || a->type == OFXOSC_TYPE_STRING)
        return 0;
    if (a->type == OFXOSC_TYPE_INT32)
        return a->intValue;
    // A float outside the int range has no int value: it is kept at the nearest end.
    if (std::isnan(a->floatValue))
        return 0;
    double whole = std::trunc(static_cast<double>(a->floatValue));
    // The value is truncated toward zero and then clamped; for example, -2.7 gives -2, and 3e9
    // gives INT32_MAX.
    if (whole <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (whole >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(whole);
}

float ofxOscMessage::getArgAsFloat(int index) const {
    const Arg* a = arg(index);
    if (!a || a->type == OFXOSC_TYPE_STRING)
        return 0;
    return a->type == OFXOSC_TYPE_FLOAT ? a->floatValue : static_cast<float>(a->intValue);
}

std::string ofxOscMessage::getArgAsString(int index) const {
    const Arg* a = arg(index);
    return a && a->type == OFXOSC_TYPE_STRING ? texts[a->textIndex] : std::string();
}

void ofxOscMessage::setRemoteEndpoint(const std::string& host, int port) {
    remoteHost = host;
    remotePort = port;
}

size_t ofxOscMessage::memoryUsed() const {
    // The vectors' own blocks are counted here, and each text's separate heap block is added in
    // the loop below.
    size_t used = sizeof *this + heapBytes(address) + heapBytes(remoteHost) + heapBytes(args) +
                  heapBytes(texts);
    for (const std::string& text : texts)
        used += heapBytes(text);
    return used;
}

void ofxOscAppendMessage(osc::OutboundPacketStream& packet, const ofxOscMessage& message) {
    packet << osc::BeginMessage(message.getAddress().c_str());
    for (int i = 0; i < message.getNumArgs(); ++i) {
        switch (message.getArgType(i)) {
        case OFXOSC_TYPE_INT32:
            packet << static_cast<osc::int32>(message.getArgAsInt32(i));
            break;
        case OFXOSC_TYPE_FLOAT:
            packet << message.getArgAsFloat(i);
            break;
        case OFXOSC_TYPE_STRING:
            // The temporary copy lives until the statement ends, past the stream's use of its
            // characters.
            packet << message.getArgAsString(i).c_str();
            break;
        }
    }
    packet << osc::EndMessage;
}
