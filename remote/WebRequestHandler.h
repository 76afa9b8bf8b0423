#pragma once

#include <Poco/Net/HTTPRequestHandler.h>

#include <atomic>
#include <string>

// Answers one request of the HTTP test page, whatever its method and URI: a page with the
// request's number and what the server saw of it (host, method, URI), and a line on standard
// output.
//
// Threads: runs on the server's serving threads, several at once; count is atomic and nothing
// else is shared. The console line is written in one piece.
class WebRequestHandler : public Poco::Net::HTTPRequestHandler {
public:
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

    // The requests answered since the program started.
    static std::atomic<int> count;

    // The text with &, <, >, " and ' written as HTML character references.
    static std::string escapeHtml(const std::string& text);
    // The text without its control characters (below 32, and 127).
    static std::string stripControls(const std::string& text);
};
