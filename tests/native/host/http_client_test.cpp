/*
 * Checks which addresses are in scope, and how real requests behave against a small HTTP server
 * run by the test itself. The scope tests call url_in_scope directly with tables of addresses. For
 * the requests, the HttpRequests fixture starts a TestServer on a loopback port, and each test
 * passes that server's own address as the permitted site. The server picks a handler by path and
 * remembers the last request, which lets tests see what was sent, or that nothing was.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace tamarel {
namespace {

TEST(HttpScope, OnlyAddressesUnderTheSite) {
    const std::string site = "https://www.tamarel-app.fr";
    struct Case {
        const char* url;
        bool allowed;
    };
    // The accepted cases show that host letters may differ in case and that an explicit port 443
    // equals the https default. The refused ones include the right host name in the wrong place:
    // as the start of a longer name, as user information before an @, or in the path. User
    // information is refused even when the host itself matches.
    const Case cases[] = {
        {"https://www.tamarel-app.fr/version.json", true},
        {"https://www.tamarel-app.fr", true},
        {"https://WWW.Tamarel-App.FR/x", true},
        {"https://www.tamarel-app.fr:443/x?y=1#z", true},
        {"https://www.tamarel-app.fr/a/../b", true},
        {"http://www.tamarel-app.fr/x", false},
        {"https://www.tamarel-app.fr:8443/x", false},
        {"https://www.tamarel-app.fr.evil.com/x", false},
        {"https://www.tamarel-app.fr@evil.com/x", false},
        {"https://user:pw@www.tamarel-app.fr/x", false},
        {"https://evil.com/www.tamarel-app.fr/", false},
        {"https://tamarel-app.fr/x", false},
        {"ftp://www.tamarel-app.fr/x", false},
        {"www.tamarel-app.fr/x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(url_in_scope(c.url, site), c.allowed);
    }
}

TEST(HttpScope, SiteWithAPathAndAPort) {
    const std::string site = "http://127.0.0.1:8123/app";
    struct Case {
        const char* url;
        bool allowed;
    };
    // The path is compared by whole segments: /application begins with the same letters as /app
    // but lies outside it. Dot segments count as resolved, so /app/../admin means /admin. A
    // missing port means 80, which is not 8123.
    const Case cases[] = {
        {"http://127.0.0.1:8123/app", true},          {"http://127.0.0.1:8123/app/v.json", true},
        {"http://127.0.0.1:8123/application", false}, {"http://127.0.0.1:8123/app/../admin", false},
        {"http://127.0.0.1:8124/app/x", false},       {"http://127.0.0.1/app/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(url_in_scope(c.url, site), c.allowed);
    }
}

TEST(HttpScope, BuildTimeSiteIsItsOwnScope) {
    EXPECT_FALSE(maker_site_url().empty());
    // Guards against a configured site address that url_in_scope itself could not accept.
    EXPECT_TRUE(url_in_scope(maker_site_url() + "/version", maker_site_url()));
}

// A loopback server answering each request by its path.
class TestServer {
  public:
    using Handler = std::function<std::string(const std::string& request)>;
    explicit TestServer(std::map<std::string, Handler> routes) : routes_(std::move(routes)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at 0, which makes the system choose a free one at bind.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // getsockname reads back the port that was chosen, so site() can name it.
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listener_, 8);
        // Started last, once the socket is listening. The mutex and last_request_ are declared
        // after the thread but are already initialised when the constructor's body runs.
        thread_ = std::thread([this] { serve(); });
    }
    ~TestServer() {
        // The flag is set before the shutdown wakes the blocked accept, so the loop ends whichever
        // of the two it notices first.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Joining also waits for a handler that is still running, such as the sleeping one of
        // /silent.
        thread_.join();
    }
    std::string site() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string last_request() {
        // The copy is made under the lock because the server thread writes this string. It stays
        // empty until a first request has come in.
        std::lock_guard lock(mutex_);
        return last_request_;
    }

  private:
    void serve() {
        // Clients are served one after another on this single thread, so a slow handler holds up
        // the next one.
        while (!stopping_) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            // The header may arrive in several pieces, so reading goes on until the blank line
            // that ends it. A request body is not waited for.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            {
                // Stored before the answer is sent, so a client that has its answer can already
                // look the request up.
                std::lock_guard lock(mutex_);
                last_request_ = request;
            }
            // For "GET /version.json?os=linux HTTP/1.1" the first space is at 3, so start is 4,
            // the target is "/version.json?os=linux" and the path "/version.json". If there is no
            // space, npos + 1 wraps to 0 and the whole text is taken as the target.
            auto start = request.find(' ') + 1;
            std::string target = request.substr(start, request.find(' ', start) - start);
            std::string path = target.substr(0, target.find('?'));
            auto route = routes_.find(path);
            std::string answer = route != routes_.end()
                                     ? route->second(request)
                                     : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            // An empty answer closes the connection without sending a byte. MSG_NOSIGNAL keeps a
            // client that has already hung up from ending the test process with SIGPIPE.
            if (!answer.empty()) ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::map<std::string, Handler> routes_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string last_request_;
};

// Every line in headers must bring its own "\r\n", because the next one added here is the blank
// line before the body. For the body "absent" the length is 6.
std::string reply(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

TestServer::Handler fixed(std::string answer) {
    // The answer is captured by copy, since the handler outlives the argument.
    return [answer](const std::string&) { return answer; };
}

class HttpRequests : public ::testing::Test {
  protected:
    HttpRequests()
        : server_({
              {"/version.json",
               fixed(
                   reply("200 OK",
                         "Content-Type: application/json\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n",
                         "{\"version\":\"1.3.0\"}"))},
              {"/page", fixed(reply("200 OK", "Content-Type: text/html\r\n", "<p>Été \xE9</p>"))},
              {"/bytes", fixed(reply("200 OK", "", std::string("\0\x01\xFF", 3)))},
              {"/moved", fixed(reply("302 Found", "Location: /version.json\r\n", ""))},
              {"/away", fixed(reply("301 Moved", "Location: http://example.com/\r\n", ""))},
              {"/loop", fixed(reply("302 Found", "Location: /loop\r\n", ""))},
              {"/missing", fixed(reply("404 Not Found", "", "absent"))},
              {"/silent",
               [](const std::string&) {
                   // Long enough that only the client's time-out can end the wait.
                   std::this_thread::sleep_for(std::chrono::seconds(3));
                   // An empty string makes the server close without answering, but only after
                   // three seconds, well past the client's limit of 0.5.
                   return std::string();
               }},
          }) {}

    HttpRequest get(const std::string& path, ResponseType type) {
        HttpRequest r;
        r.url = server_.site() + path;
        r.response_type = type;
        // Generous enough that tests which do get an answer do not depend on timing.
        r.timeout_seconds = 30;
        return r;
    }

    TestServer server_;
};

TEST_F(HttpRequests, AnswersForEachResponseType) {
    Outcome json = http_request(get("/version.json", ResponseType::json), server_.site());
    ASSERT_TRUE(json.ok()) << json.error();
    EXPECT_EQ(json.value()["status"], 200);
    EXPECT_EQ(json.value()["url"], server_.site() + "/version.json");
    EXPECT_EQ(json.value()["data"], (Json{{"version", "1.3.0"}}));
    EXPECT_EQ(json.value()["headers"]["content-type"], "application/json");
    // A header sent twice keeps both values, in order, in rawHeaders.
    EXPECT_EQ(json.value()["rawHeaders"]["set-cookie"], (Json{"a=1", "b=2"}));

    Outcome text = http_request(get("/page", ResponseType::text), server_.site());
    ASSERT_TRUE(text.ok()) << text.error();
    // The stray byte 0xE9 in the page becomes U+FFFD, while the valid accented letters pass
    // unchanged.
    EXPECT_EQ(text.value()["data"], "<p>Été \xEF\xBF\xBD</p>");

    Outcome bytes = http_request(get("/bytes", ResponseType::binary), server_.site());
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    // Bytes come back as numbers from 0 to 255: the zero byte does not end the data, and 0xFF is
    // 255, not -1.
    EXPECT_EQ(bytes.value()["data"], (Json{0, 1, 255}));

    // The server answers 200, but the HTML body cannot be parsed as JSON, which makes the whole
    // call fail.
    Outcome not_json = http_request(get("/page", ResponseType::json), server_.site());
    EXPECT_FALSE(not_json.ok());

    Outcome missing = http_request(get("/missing", ResponseType::text), server_.site());
    // A 404 is still an answer: the Outcome succeeds and the caller has to look at status.
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_EQ(missing.value()["status"], 404);
    EXPECT_EQ(missing.value()["data"], "absent");
}

TEST_F(HttpRequests, QueryAndHeadersAreSent) {
    HttpRequest r = get("/version.json", ResponseType::json);
    r.query = {{"os", "linux"}, {"v", "1.2.2 beta"}};
    r.headers = {{"X-Test", "yes"}};
    ASSERT_TRUE(http_request(r, server_.site()).ok());
    std::string sent = server_.last_request();
    // The blank in the value "1.2.2 beta" is sent as a plus sign.
    EXPECT_TRUE(sent.starts_with("GET /version.json?os=linux&v=1.2.2+beta HTTP/1.1")) << sent;
    EXPECT_NE(sent.find("X-Test: yes\r\n"), std::string::npos) << sent;

    // A line break inside a value would start a header of its own, so the request must be refused.
    r.headers = {{"X-Test", "yes\r\nX-Injected: 1"}};
    EXPECT_FALSE(http_request(r, server_.site()).ok());
}

TEST_F(HttpRequests, RedirectsAreFollowedOnlyInsideTheScope) {
    Outcome inside = http_request(get("/moved", ResponseType::json), server_.site());
    ASSERT_TRUE(inside.ok()) << inside.error();
    // The url reported is the one reached after the redirect, not the one asked for.
    EXPECT_EQ(inside.value()["url"], server_.site() + "/version.json");
    EXPECT_EQ(inside.value()["data"]["version"], "1.3.0");

    Outcome away = http_request(get("/away", ResponseType::text), server_.site());
    ASSERT_FALSE(away.ok());
    EXPECT_NE(away.error().find("http://example.com/"), std::string::npos) << away.error();

    // Each hop of /loop stays inside the scope, so the scope rule alone would never stop it; the
    // call must still end in a failure.
    EXPECT_FALSE(http_request(get("/loop", ResponseType::text), server_.site()).ok());
}

TEST_F(HttpRequests, RefusedBeforeAnyConnection) {
    HttpRequest r = get("/version.json", ResponseType::json);
    Outcome other_site = http_request(r, "https://www.tamarel-app.fr");
    ASSERT_FALSE(other_site.ok());
    EXPECT_NE(other_site.error().find("not allowed"), std::string::npos);
    // An empty record shows that the refusal came before any request reached the server.
    EXPECT_EQ(server_.last_request(), "");

    // The site is the right one this time, so the method is the only cause left for the refusal.
    r.method = "POST";
    EXPECT_FALSE(http_request(r, server_.site()).ok());
    EXPECT_EQ(server_.last_request(), "");
}

TEST_F(HttpRequests, TimeOutEndsARequestThatGetsNoAnswer) {
    HttpRequest r = get("/silent", ResponseType::text);
    // Far shorter than the three seconds of /silent, so the client gives up while the server is
    // still sleeping.
    r.timeout_seconds = 0.5;
    Outcome o = http_request(r, server_.site());
    ASSERT_FALSE(o.ok());
    EXPECT_NE(o.error().find("timed out"), std::string::npos) << o.error();
}

}  // namespace
}  // namespace tamarel
