#pragma once

#include "platform/ofxIniSettings.h"

#include <memory>

class WebConnectionFactory;
class WebGate;

// The HTTP test page server, started when "webport" names a port. It answers every request
// with the same page (WebRequestHandler) and controls nothing. Each connection gets one answer
// and is closed; it is served on a thread of its own once its request has come in (WebGate), so
// that idle or slow connections never keep the page from answering.
//
// Threads: init, stop and the destructor run on the main thread. The gate's thread and the
// serving threads answer the requests; they touch nothing of the application object, so they
// take no lock of it.
class WebController {
public:
    WebController();
    WebController(const WebController&) = delete;
    WebController& operator=(const WebController&) = delete;
    // Stops the server, if one was started, and drops its open connections.
    virtual ~WebController();
    // The same, for the exit hook: the process ends through std::exit, which runs no
    // destructor of the application. Closes every connection and waits for the threads
    // serving them to end; a second call does nothing.
    void stop();

    // Starts the server on "webport" (0 or absent: none). A port
    // that cannot be opened (in use, not allowed, out of range) is reported on standard output
    // and no server runs.
    void init(ofxIniSettings& settings);
    bool isRunning() const { return gate != nullptr; }

private:
    std::unique_ptr<WebConnectionFactory> connections;
    std::unique_ptr<WebGate> gate;
};
