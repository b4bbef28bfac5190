#pragma once
// An HTTPS server on loopback for the client's tests: cpp-httplib with a certificate of a test CA
// made at test time, which the process trusts through SSL_CERT_FILE. Every request that reaches
// a route is recorded with its exact target, headers and body bytes.

#include "support/loopback.hpp"

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace bv::test {

struct TestCa;

struct Recorded {
    std::string method;
    std::string target; // path and query as sent
    httplib::Headers headers;
    std::string body;
};

class TestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // "https://127.0.0.1:<port>"
    std::string base() const;
    // Answers `method` requests whose path matches `pattern` (a regular expression); the request
    // is recorded before the handler runs.
    void on(const std::string& method, const std::string& pattern, Handler handler);
    // Answers with `status` and `body` as application/json.
    void answer(const std::string& method, const std::string& pattern, int status,
                std::string body);

    std::vector<Recorded> requests() const;
    // Requests that reached the server at all, routed or not.
    int arrived() const;

    httplib::SSLServer& raw() { return https_.server(); }

private:
    void record(const httplib::Request& request, std::string body);

    mutable std::mutex mutex_;
    std::vector<Recorded> requests_;
    int arrived_ = 0;
    LoopbackHttps https_; // last: it stops before what its handlers touch goes
};

// A bare TLS server on loopback, for what cpp-httplib hides: it records the protocols each client
// offers in ALPN and the exact bytes of each request (head and body), and answers every request
// with status 200 and the given JSON body, then closes the connection.
class RawServer {
public:
    explicit RawServer(std::string body);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string base() const;
    std::vector<std::string> offered() const;
    std::vector<std::string> requests() const;

private:
    static int select_protocol(ssl_st* ssl, const unsigned char** out, unsigned char* outlen,
                               const unsigned char* in, unsigned int inlen, void* arg);
    void serve();

    std::string answer_;
    ssl_ctx_st* ctx_ = nullptr;
    Port listener_{true};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> offered_;
    std::vector<std::string> requests_;
};

// A bare TLS server on loopback that loses one answer: it answers every request with status 200,
// keeping the connection alive, but the second request it receives, on whatever connection, is
// read whole and its connection closed without an answer. It records each request with the
// number of the connection it came on, from 0.
class LosingServer {
public:
    explicit LosingServer(std::string body);
    ~LosingServer();
    LosingServer(const LosingServer&) = delete;
    LosingServer& operator=(const LosingServer&) = delete;

    struct Seen {
        int connection;
        std::string request; // head and body
    };

    std::string base() const;
    std::vector<Seen> requests() const;

private:
    void serve();
    void serve_connection(int connection, int fd);
    // Records the request; whether it is the one to lose.
    bool keep(int connection, std::string request);

    std::string body_;
    ssl_ctx_st* ctx_ = nullptr;
    Port listener_{true};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Seen> requests_;
    std::vector<int> open_;                // sockets of the connections being served
    std::vector<std::thread> connections_; // one per connection
};

} // namespace bv::test
