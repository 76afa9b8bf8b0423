#include "WebController.h"

#include "remote/WebConnectionFactory.h"
#include "remote/WebHTTPRequestHandler.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace {
constexpr int maxPort = 65535;
constexpr int listenBacklog = 64;
constexpr int stopWaitMs = 2000;
constexpr int stopPollMs = 5;
} // namespace

WebController::~WebController() {
    stop();
}

void WebController::stop() {
    if (!server)
        return;
    server->stop();
    connections->closeAll();
    for (int waited = 0; waited < stopWaitMs && server->currentConnections() > 0;
         waited += stopPollMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(stopPollMs));
    server.reset();
    connections = nullptr;
}

void WebController::init(ofxIniSettings& settings) {
    stop();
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
        Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
        connections = new WebConnectionFactory(params, new WebHTTPRequestHandler);
        server = std::make_unique<Poco::Net::TCPServer>(connections, socket, params);
        server->start();
    } catch (const Poco::Exception& error) {
        server.reset();
        connections = nullptr;
        std::cout << "cannot serve HTTP at " << port << ": " << error.displayText() << std::endl;
    }
}
