#pragma once

#include "platform/ofColor.h"

#include <string>

class ofxOscMessage;

// What the replicator asks of the application object, which implements it, on the main
// thread: the OSC command dispatch for a message that is no discovery message, whether a
// picture loads (the messages after the one that began it wait until it is in), and the info
// line and its routine notices.
class ReplicatorApp {
public:
    virtual bool newOscMessage(ofxOscMessage& msg) = 0;
    virtual bool isLoading() const = 0;
    virtual void publishInfo(const std::string& text, ofColor color, int ms) = 0;
    // A notice of routine network activity (a peer heard): it covers no other notice.
    virtual void publishActivity(const std::string& text, ofColor color, int ms) = 0;

protected:
    ~ReplicatorApp() = default;
};
