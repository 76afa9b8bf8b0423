#include "WebConnectionFactory.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerConnection.h>

#include <algorithm>

namespace {
// Shuts a socket down; one that the client has already dropped has nothing left to end.
void shutDown(Poco::Net::StreamSocket& socket) {
    try {
        socket.shutdown();
    } catch (const Poco::Exception&) {
    }
}

// An HTTP connection that leaves the factory's list when it ends. The factory outlives every
// connection: its owner stops the serving threads first.
class WebConnection : public Poco::Net::HTTPServerConnection {
public:
    WebConnection(const Poco::Net::StreamSocket& socket, Poco::Net::HTTPServerParams::Ptr params,
                  Poco::Net::HTTPRequestHandlerFactory::Ptr handlers, WebConnectionFactory& factory)
        : HTTPServerConnection(socket, params, handlers), factory(factory) {}
    ~WebConnection() override { factory.forget(socket()); }

private:
    WebConnectionFactory& factory;
};
} // namespace

WebConnectionFactory::WebConnectionFactory(Poco::Net::HTTPServerParams::Ptr params,
                                           Poco::Net::HTTPRequestHandlerFactory::Ptr handlers)
    : params(params), handlers(handlers) {}

Poco::Net::TCPServerConnection*
WebConnectionFactory::createConnection(const Poco::Net::StreamSocket& socket) {
    auto* connection = new WebConnection(socket, params, handlers, *this);
    std::lock_guard<std::mutex> lock(guard);
    sockets.push_back(socket);
    if (closed)
        shutDown(sockets.back());
    return connection;
}

void WebConnectionFactory::closeAll() {
    std::lock_guard<std::mutex> lock(guard);
    closed = true;
    for (Poco::Net::StreamSocket& socket : sockets)
        shutDown(socket);
}

void WebConnectionFactory::forget(const Poco::Net::StreamSocket& socket) {
    std::lock_guard<std::mutex> lock(guard);
    auto found = std::find(sockets.begin(), sockets.end(), socket);
    if (found != sockets.end())
        sockets.erase(found);
}
