#include "WebController.h"

#include "remote/WebHTTPRequestHandler.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>

#include <iostream>

namespace {
constexpr int maxPort = 65535;
constexpr int listenBacklog = 64;
} // namespace

WebController::~WebController() {
    if (server)
        server->stopAll(true);
}

void WebController::init(testApp* app, ofxIniSettings& settings) {
    this->app = app;
    server.reset();
    int port = settings.get("webport", 0);
    if (port == 0)
        return;
    if (port < 0 || port > maxPort) {
        std::cout << "cannot serve HTTP at " << port << ": no such port" << std::endl;
        return;
    }
    try {
        // Without a shared port: another program that listens there already makes this fail
        // rather than split the requests with it.
        Poco::Net::ServerSocket socket;
        socket.bind(static_cast<Poco::UInt16>(port), true, false);
        socket.listen(listenBacklog);
        server = std::make_unique<Poco::Net::HTTPServer>(new WebHTTPRequestHandler, socket,
                                                         new Poco::Net::HTTPServerParams);
        server->start();
    } catch (const Poco::Exception& error) {
        server.reset();
        std::cout << "cannot serve HTTP at " << port << ": " << error.displayText() << std::endl;
    }
}
