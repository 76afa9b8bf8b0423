#include "ofxOscMessage.h"

void ofxOscMessage::addIntArg(int32_t value) {
    args.push_back({OFXOSC_TYPE_INT32, value, 0, {}});
}

void ofxOscMessage::addFloatArg(float value) {
    args.push_back({OFXOSC_TYPE_FLOAT, 0, value, {}});
}

void ofxOscMessage::addStringArg(const std::string& value) {
    args.push_back({OFXOSC_TYPE_STRING, 0, 0, value});
}

const ofxOscMessage::Arg* ofxOscMessage::arg(int index) const {
    return index >= 0 && index < getNumArgs() ? &args[index] : nullptr;
}

ofxOscArgType ofxOscMessage::getArgType(int index) const {
    const Arg* a = arg(index);
    return a ? a->type : OFXOSC_TYPE_INT32;
}

int32_t ofxOscMessage::getArgAsInt32(int index) const {
    const Arg* a = arg(index);
    if (!a || a->type == OFXOSC_TYPE_STRING)
        return 0;
    return a->type == OFXOSC_TYPE_INT32 ? a->intValue : static_cast<int32_t>(a->floatValue);
}

float ofxOscMessage::getArgAsFloat(int index) const {
    const Arg* a = arg(index);
    if (!a || a->type == OFXOSC_TYPE_STRING)
        return 0;
    return a->type == OFXOSC_TYPE_FLOAT ? a->floatValue : static_cast<float>(a->intValue);
}

std::string ofxOscMessage::getArgAsString(int index) const {
    const Arg* a = arg(index);
    return a && a->type == OFXOSC_TYPE_STRING ? a->text : std::string();
}

void ofxOscMessage::setRemoteEndpoint(const std::string& host, int port) {
    remoteHost = host;
    remotePort = port;
}
