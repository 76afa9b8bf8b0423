#include "WebController.h"

#include "remote/NodeAddress.h"
#include "remote/WebConnectionFactory.h"
#include "remote/WebGate.h"
#include "remote/WebHTTPRequestHandler.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/TCPServerConnection.h>

#include <exception>
#include <iostream>

namespace {
constexpr int listenBacklog = 64;
// The longest a serving thread waits on its client, whose request has come in whole: a
// client that stops reading the page cannot hold the thread longer.
constexpr int servingTimeoutSeconds = 5;
} // namespace

WebController::WebController() = default;

WebController::~WebController() {
    stop();
}

void WebController::stop() {
    if (!gate)
        return;
    gate->stop();
    connections->closeAll();
    gate.reset();
    connections.reset();
}

void WebController::init(ofxIniSettings& settings) {
    stop();
    int port = settings.get("webport", 0, {0, NodeAddress::maxPort});
    if (port == 0)
        return;
    try {
        // Without a shared port: another program that listens there already makes this fail
        // rather than split the requests with it.
        Poco::Net::ServerSocket socket;
        socket.bind(static_cast<Poco::UInt16>(port), true, false);
        socket.listen(listenBacklog);
        Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
        params->setKeepAlive(false);
        params->setTimeout(Poco::Timespan(servingTimeoutSeconds, 0));
        connections = std::make_unique<WebConnectionFactory>(params, new WebHTTPRequestHandler);
        WebConnectionFactory* factory = connections.get();
        gate = std::make_unique<WebGate>(socket, [factory](const Poco::Net::StreamSocket& s) {
            std::unique_ptr<Poco::Net::TCPServerConnection> connection(
                factory->createConnection(s));
            // A client that goes away mid-request ends its connection, nothing more.
            try {
                connection->run();
            } catch (const Poco::Exception&) {
            } catch (const std::exception&) {
            }
        });
    } catch (const Poco::Exception& error) {
        gate.reset();
        connections.reset();
        std::cout << "cannot serve HTTP at " << port << ": " << error.displayText() << std::endl;
    }
}
