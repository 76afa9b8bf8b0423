#pragma once

#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/TCPServerConnectionFactory.h>

#include <mutex>
#include <vector>

// Makes the HTTP connections of the test page server and keeps hold of their sockets, so that
// closing them all reaches every one: also a connection that a serving thread takes up just as
// the server stops, which would otherwise wait out its whole timeout.
//
// Threads: createConnection runs on the serving threads, and a connection leaves the list on
// the thread that ran it; closeAll runs on the main thread. `guard` guards `sockets` and
// `closed`.
class WebConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
public:
    WebConnectionFactory(Poco::Net::HTTPServerParams::Ptr params,
                         Poco::Net::HTTPRequestHandlerFactory::Ptr handlers);

    Poco::Net::TCPServerConnection*
    createConnection(const Poco::Net::StreamSocket& socket) override;

    // Shuts down every open connection and every one made from now on, so that each ends at
    // once instead of waiting for its next request.
    void closeAll();

    // For the connections: a connection that has ended.
    void forget(const Poco::Net::StreamSocket& socket);

private:
    Poco::Net::HTTPServerParams::Ptr params;
    Poco::Net::HTTPRequestHandlerFactory::Ptr handlers;
    std::mutex guard;
    std::vector<Poco::Net::StreamSocket> sockets;
    bool closed = false;
};
