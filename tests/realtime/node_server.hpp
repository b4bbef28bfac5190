#pragma once
// The Node.js Socket.IO server of the live channel's tests (server.js), started on loopback over
// TLS with the test CA, and driven through its /test/ routes.

#include "support/support.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace bv::test {

class NodeServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int ping_interval_ms = 25'000;
        int ping_timeout_ms = 20'000;
    };

    NodeServer(const TestCa& ca, Options options);
    explicit NodeServer(const TestCa& ca) : NodeServer(ca, Options{}) {}
    ~NodeServer();
    NodeServer(const NodeServer&) = delete;
    NodeServer& operator=(const NodeServer&) = delete;

    int port() const { return port_; }
    // The origin the client is given: the certificate's host name and the server's port.
    std::string base_url() const { return "https://localhost:" + std::to_string(port_); }

    // Everything the server saw: {"log":[...], "pongs":n, "sockets":n}.
    nlohmann::json state() const;
    // The events a client emitted with this name, in arrival order.
    std::vector<nlohmann::json> events(std::string_view name) const;
    // Entries of one kind ("handshake", "connection", "me", "disconnect").
    std::vector<nlohmann::json> entries(std::string_view kind) const;
    void post(const std::string& path, const nlohmann::json& body) const;

private:
    std::string ca_cert_;
    std::string host_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int port_ = 0;
};

} // namespace bv::test
