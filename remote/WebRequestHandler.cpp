/*
 * Builds a small HTML page from the request's number, host, method and URI, sends it with its
 * length, and logs the number and URI on standard output.
 */
#include "WebRequestHandler.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include <iostream>

std::atomic<int> WebRequestHandler::count{0};

void WebRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                      Poco::Net::HTTPServerResponse& response) {
    // Increment and read are one atomic step, so parallel requests each get their own number, the
    // first being 1.
    int number = ++count;
    // A request without a Host header still gets the page, with an empty host.
    std::string host = request.get(Poco::Net::HTTPRequest::HOST, "");
    // Every field taken from the request is escaped so that it shows as text instead of adding
    // markup to the page.
    std::string page = "<h1>Hello world!</h1><p>Count: " + std::to_string(number) +
                       "</p><p>Host: " + escapeHtml(host) +
                       "</p><p>Method: " + escapeHtml(request.getMethod()) +
                       "</p><p>URI: " + escapeHtml(request.getURI()) + "</p>";
    response.setStatus(Poco::Net::HTTPResponse::HTTP_OK);
    response.setContentType("text/html");
    // With its length the page also ends a request on a connection that is kept open.
    response.setContentLength(static_cast<std::streamsize>(page.size()));
    std::ostream& out = response.send();
    out << page;
    out.flush();
    // Control characters are stripped from the URI so that it cannot start new lines or terminal
    // sequences in the log.
    std::cout << "\nResponse sent for count=" + std::to_string(number) +
                     " and URI=" + stripControls(request.getURI()) + "\n"
              << std::flush;
}

std::string WebRequestHandler::escapeHtml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string WebRequestHandler::stripControls(const std::string& text) {
    std::string kept;
    // Read as unsigned char so that bytes of 128 and up, such as those of UTF-8 characters, pass c
    // >= 32 and are kept; as signed char they would be negative.
    for (unsigned char c : text)
        if (c >= 32 && c != 127)
            kept += static_cast<char>(c);
    return kept;
}
