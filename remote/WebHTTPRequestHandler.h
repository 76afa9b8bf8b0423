#pragma once

#include <Poco/Net/HTTPRequestHandlerFactory.h>

// Makes the handler of each request of the HTTP test page. Called on the serving threads; it
// keeps no state.
class WebHTTPRequestHandler : public Poco::Net::HTTPRequestHandlerFactory {
public:
    // A new WebRequestHandler for every request; the server deletes it afterwards.
    Poco::Net::HTTPRequestHandler*
    createRequestHandler(const Poco::Net::HTTPServerRequest& request) override;
};
