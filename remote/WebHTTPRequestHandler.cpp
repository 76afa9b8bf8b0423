/*
 * Hands every request a fresh WebRequestHandler, whatever the request holds.
 */
#include "WebHTTPRequestHandler.h"

#include "remote/WebRequestHandler.h"

Poco::Net::HTTPRequestHandler*
WebHTTPRequestHandler::createRequestHandler(const Poco::Net::HTTPServerRequest&) {
    return new WebRequestHandler;
}
