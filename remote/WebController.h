#pragma once

#include "platform/ofxIniSettings.h"

class testApp;

// The HTTP test page server. Until it is supported no server is started.
class WebController {
public:
    void init(testApp* /*app*/, ofxIniSettings& /*settings*/) {}
};
