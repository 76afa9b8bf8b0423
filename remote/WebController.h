#pragma once

#include "platform/ofxIniSettings.h"

#include <Poco/Net/TCPServer.h>

#include <memory>

class WebConnectionFactory;

// The HTTP test page server, started when "webport" names a port. It answers every request
// with the same page (WebRequestHandler) and controls nothing.
//
// Threads: init, stop and the destructor run on the main thread. The server's own threads (Poco's
// acceptor thread and the worker threads of its default thread pool) answer the requests;
// they touch nothing of the application object, so they take no lock of it.
class WebController {
public:
    WebController() = default;
    WebController(const WebController&) = delete;
    WebController& operator=(const WebController&) = delete;
    // Stops the server, if one was started, and drops its open connections.
    virtual ~WebController();
    // The same, for the exit hook: the process ends through std::exit, which runs no
    // destructor of the application but joins the server's worker threads, and an idle
    // keep-alive connection holds one for its whole timeout. Waits a bounded time for the
    // connections to end; a second call does nothing.
    void stop();

    // Starts the server on "webport" (0 or absent: none). A port
    // that cannot be opened (in use, not allowed, out of range) is reported on standard output
    // and no server runs.
    void init(ofxIniSettings& settings);
    bool isRunning() const { return server != nullptr; }

private:
    std::unique_ptr<Poco::Net::TCPServer> server;
    // Owned by the server; kept to close its connections.
    WebConnectionFactory* connections = nullptr;
};
