#pragma once
// An HTTPS server on loopback for the client's tests: cpp-httplib with a certificate of a test CA
// made at test time, which the process trusts through SSL_CERT_FILE. Every request that reaches
// a route is recorded with its exact target, headers and body bytes.

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bv::test {

struct TestCa;

struct Recorded {
    std::string method;
    std::string target; // path and query as sent
    httplib::Headers headers;
    std::string body;
};

// The test CA of this process, made on first use and trusted from then on.
const TestCa& process_ca();

class TestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TestServer();
    ~TestServer();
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

    httplib::SSLServer& raw() { return server_; }

private:
    void record(const httplib::Request& request, std::string body);

    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Recorded> requests_;
    int arrived_ = 0;
};

} // namespace bv::test
