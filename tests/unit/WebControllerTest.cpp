#include "remote/WebController.h"
#include "remote/WebConnectionFactory.h"
#include "remote/WebGate.h"
#include "remote/WebRequestHandler.h"
#include "support/HeadlessApp.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Standard output goes to a file while it lives, so that a test can wait for a line that the
// server's threads write.
class ConsoleFile {
public:
    ConsoleFile() {
        std::fflush(stdout);
        std::cout.flush();
        saved = dup(1);
        char pattern[] = "/tmp/te-console-XXXXXX";
        int fd = mkstemp(pattern);
        path = pattern;
        dup2(fd, 1);
        close(fd);
    }
    ~ConsoleFile() {
        std::cout.flush();
        dup2(saved, 1);
        close(saved);
        std::remove(path.c_str());
    }
    // The output so far, once it holds text or after 5 s.
    std::string waitFor(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string seen;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(path);
            std::stringstream all;
            all << in.rdbuf();
            seen = all.str();
            if (seen.find(text) != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    }

private:
    int saved;
    std::string path;
};

int freePort() {
    Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
    return probe.address().port();
}

std::string page(int count, const std::string& host, const std::string& method,
                 const std::string& uri) {
    return "<h1>Hello world!</h1><p>Count: " + std::to_string(count) + "</p><p>Host: " + host +
           "</p><p>Method: " + method + "</p><p>URI: " + uri + "</p>";
}

// Sends the raw request and returns everything the server answers until it closes.
std::string rawRequest(int port, const std::string& request) {
    Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", port));
    socket.sendBytes(request.data(), static_cast<int>(request.size()));
    socket.shutdownSend();
    std::string answer;
    char buffer[4096];
    for (int n; (n = socket.receiveBytes(buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    return answer;
}

class WebPage : public testing::Test {
protected:
    void SetUp() override {
        port = freePort();
        settings.parse("webport=" + std::to_string(port));
        web.init(settings);
        ASSERT_TRUE(web.isRunning());
    }
    int port = 0;
    ofxIniSettings settings;
    WebController web;
};

TEST_F(WebPage, GetAndPostUnderARealClient) {
    struct Request {
        std::string method, uri;
    };
    const Request requests[] = {{"GET", "/"}, {"POST", "/any/path?x=1"}, {"PUT", "/a%20b"}};
    Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
    for (const Request& r : requests) {
        int count = WebRequestHandler::count + 1;
        ConsoleFile console;
        Poco::Net::HTTPRequest request(r.method, r.uri, Poco::Net::HTTPMessage::HTTP_1_1);
        request.setHost("localhost", static_cast<Poco::UInt16>(port));
        if (r.method != "GET")
            request.setContentLength(0);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& body = session.receiveResponse(response);
        std::string text;
        Poco::StreamCopier::copyToString(body, text);
        EXPECT_EQ(response.getStatus(), Poco::Net::HTTPResponse::HTTP_OK);
        EXPECT_EQ(response.getContentType(), "text/html");
        EXPECT_EQ(text, page(count, "localhost:" + std::to_string(port), r.method, r.uri));
        std::string line =
            "\nResponse sent for count=" + std::to_string(count) + " and URI=" + r.uri + "\n";
        EXPECT_NE(console.waitFor(line).find(line), std::string::npos) << r.uri;
    }
}

// What the request carries is shown as text, never as markup; the console gets no control
// characters; a request without a Host header gets the page with an empty host.
TEST_F(WebPage, EscapedAndWithoutHost) {
    struct RawCase {
        std::string host; // empty: no Host header
        std::string method, uri, shownHost, shownUri, consoleUri;
    };
    const RawCase cases[] = {
        {"", "GET", "/", "", "/", "/"},
        {"<b>h</b>", "GET", "/<script>&'\"", "&lt;b&gt;h&lt;/b&gt;",
         "/&lt;script&gt;&amp;&#39;&quot;", "/<script>&'\""},
        {"a", "POST", "/x\x1b[2J\x07y", "a", "/x\x1b[2J\x07y", "/x[2Jy"},
    };
    for (const RawCase& c : cases) {
        int count = WebRequestHandler::count + 1;
        ConsoleFile console;
        std::string request = c.method + " " + c.uri + " HTTP/1.0\r\n";
        if (!c.host.empty())
            request += "Host: " + c.host + "\r\n";
        std::string answer = rawRequest(port, request + "\r\n");
        EXPECT_EQ(answer.rfind("HTTP/1.0 200", 0), 0u) << answer;
        std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
        EXPECT_EQ(body, page(count, c.shownHost, c.method, c.shownUri));
        std::string line =
            "\nResponse sent for count=" + std::to_string(count) + " and URI=" + c.consoleUri;
        std::string printed = console.waitFor(line + "\n");
        EXPECT_NE(printed.find(line + "\n"), std::string::npos) << printed;
        EXPECT_EQ(printed.find('\x1b'), std::string::npos);
    }
}

// The threads of this process.
size_t threadCount() {
    size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)task;
        ++count;
    }
    return count;
}

// The page as a client gets it, within 15 s: the server's own timeouts on a connection it
// waits on are longer.
std::string fetchPage(int port) {
    Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
    session.setTimeout(Poco::Timespan(15, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/",
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    Poco::Net::HTTPResponse response;
    std::string body;
    try {
        session.sendRequest(request);
        Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
    } catch (const Poco::Exception& error) {
        return "no answer: " + error.displayText();
    }
    return body;
}

// Connections that stay idle, or send their request a byte at a time, hold no thread: while
// more of them are open than the server keeps waiting, the page still answers, and once they
// close the process has as many threads as before.
TEST_F(WebPage, IdleAndSlowConnectionsNeverKeepThePageFromAnswering) {
    ConsoleFile console;
    size_t threads = threadCount();
    std::vector<Poco::Net::StreamSocket> idle, slow;
    for (size_t i = 0; i < WebGate::maxWaiting + 16; ++i)
        idle.emplace_back(Poco::Net::SocketAddress("127.0.0.1", port));
    for (int i = 0; i < 16; ++i)
        slow.emplace_back(Poco::Net::SocketAddress("127.0.0.1", port));
    const std::string head = "GET / HTTP/1.1\r\nHost: x\r\n";
    for (size_t byte = 0; byte < 4; ++byte) {
        for (Poco::Net::StreamSocket& s : slow)
            s.sendBytes(head.data() + byte, 1);
        EXPECT_EQ(fetchPage(port).rfind("<h1>Hello world!</h1>", 0), 0u) << "byte " << byte;
    }
    for (auto* sockets : {&idle, &slow})
        for (Poco::Net::StreamSocket& s : *sockets)
            s.close();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (threadCount() != threads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(threadCount(), threads);
}

// The head of a request ends with an empty line, after lines that end in a line feed with a
// carriage return before it or not.
TEST_F(WebPage, RequestHeadsOfEveryLineEnd) {
    const std::string requests[] = {"GET /a HTTP/1.0\n\n", "GET /a HTTP/1.0\nHost: h\r\n\n",
                                    "GET /a HTTP/1.0\r\nHost: h\n\r\n"};
    std::vector<std::string> answers;
    {
        ConsoleFile console;
        for (const std::string& request : requests)
            answers.push_back(rawRequest(port, request));
    }
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].rfind("HTTP/1.0 200", 0), 0u) << requests[i] << answers[i];
        EXPECT_NE(answers[i].find("<p>URI: /a</p>"), std::string::npos) << answers[i];
    }
}

TEST(WebController, NoServerWithoutAPort) {
    for (const char* config : {"", "webport=0"}) {
        ofxIniSettings settings;
        settings.parse(config);
        WebController web;
        testing::internal::CaptureStdout();
        web.init(settings);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(web.isRunning()) << config;
    }
}

// A port that cannot be opened, or no port at all, is reported and the program goes on
// without the page; the program that holds the port keeps it.
TEST(WebController, PortInUseOrInvalidIsReported) {
    Poco::Net::ServerSocket holder;
    holder.bind(Poco::Net::SocketAddress("0.0.0.0", 0), false, false);
    holder.listen();
    int taken = holder.address().port();
    const std::pair<int, std::string> cases[] = {
        {taken, "cannot serve HTTP at " + std::to_string(taken) + ": "},
        {-1, "ignored webport=-1, using 0\n"},
        {65536, "ignored webport=65536, using 0\n"},
    };
    for (const auto& [port, report] : cases) {
        ofxIniSettings settings;
        settings.parse("webport=" + std::to_string(port));
        WebController web;
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(web.init(settings));
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind(report, 0), 0u) << printed;
        EXPECT_FALSE(web.isRunning());
    }
    Poco::Net::StreamSocket client(Poco::Net::SocketAddress("127.0.0.1", taken));
    Poco::Net::StreamSocket accepted = holder.acceptConnection();
    EXPECT_EQ(accepted.peerAddress().port(), client.address().port());
}

// The program with the test page on a port of its own.
class WebOnExit : public HeadlessApp {
protected:
    std::string config() const override {
        return "image=a.png\nwebport=" + std::to_string(port) + "\n";
    }
    int port = freePort();
};

// Whether the server has closed the connection: it reads the end, or a reset, well before
// the keep-alive and request timeouts (10 s and more) would end it.
bool closedByServer(Poco::Net::StreamSocket& socket) {
    socket.setReceiveTimeout(Poco::Timespan(3, 0));
    char buffer[256];
    try {
        return socket.receiveBytes(buffer, sizeof buffer) == 0;
    } catch (const Poco::TimeoutException&) {
        return false;
    } catch (const Poco::Net::NetException&) {
        return true;
    }
}

// Idle connections, some that sent part of a request and some that never sent one, are
// closed by the exit hook before it goes on, so that the process can end at once.
TEST_F(WebOnExit, TheExitHookClosesOpenConnections) {
    ASSERT_TRUE(app->webController.isRunning());
    std::vector<Poco::Net::StreamSocket> partial, silent;
    for (int i = 0; i < 10; ++i) {
        partial.emplace_back(Poco::Net::SocketAddress("127.0.0.1", port));
        partial.back().sendBytes("GET / HTTP/1.1\r\n", 16);
        silent.emplace_back(Poco::Net::SocketAddress("127.0.0.1", port));
    }
    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    app->exit();
    testing::internal::GetCapturedStdout();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(app->webController.isRunning());
    for (auto* sockets : {&partial, &silent})
        for (Poco::Net::StreamSocket& socket : *sockets)
            ASSERT_TRUE(closedByServer(socket));
}

class NoHandlers : public Poco::Net::HTTPRequestHandlerFactory {
public:
    Poco::Net::HTTPRequestHandler*
    createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        return nullptr;
    }
};

// Closing reaches a connection whether it was made before the close or only after it: a
// worker thread can take a connection up just as the server stops, and that one must end
// at once too rather than wait out its request timeout.
TEST(WebConnectionFactory, ClosingReachesConnectionsMadeBeforeAndAfter) {
    for (bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "made after the close" : "made before the close");
        Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
        Poco::Net::StreamSocket client(listener.address());
        WebConnectionFactory factory(new Poco::Net::HTTPServerParams, new NoHandlers);
        if (closeFirst)
            factory.closeAll();
        std::unique_ptr<Poco::Net::TCPServerConnection> connection(
            factory.createConnection(listener.acceptConnection()));
        if (!closeFirst)
            factory.closeAll();
        EXPECT_TRUE(closedByServer(client));
    }
}
} // namespace
