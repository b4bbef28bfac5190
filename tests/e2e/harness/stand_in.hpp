#pragma once
// The service stand-in (tools/stand-in) as a child process of a test: started in test mode on a
// free port with the test's own CA, driven through its control calls, stopped with the object.

#include "support/support.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace bv::e2e {

class StandIn {
public:
    static constexpr std::string_view agent_email = "mara@orvane.example";
    static constexpr std::string_view colleague_email = "teo@orvane.example";
    static constexpr std::string_view non_agent_email = "olive@orvane.example";

    // Starts the stand-in with the server certificate of `ca`, keeping its files in `dir`, and
    // waits until it listens. Throws std::runtime_error when it does not come up in time.
    StandIn(const test::TestCa& ca, const std::filesystem::path& dir);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // The stand-in of this test process: started on first use with the process's test CA
    // (`test::process_test_ca`), stopped at exit.
    static StandIn& shared();

    int port() const { return port_; }
    // "https://localhost:<port>", the base URL to give the program.
    const std::string& base_url() const { return base_url_; }
    // The password of every demo account.
    const std::string& password() const { return password_; }

    // One control call (test mode): returns the answer's data; throws on any failure.
    nlohmann::json control(const std::string& method, const std::string& path,
                           const nlohmann::json& body = nlohmann::json::object()) const;

    // Back to the demo inbox, forgetting sessions unless `keep_sessions`; clears the logs,
    // the shaped answers and the live sockets.
    void reset(bool keep_sessions = false) const;
    // Makes matching requests answer as `rule` says (path, method, status, body, rawBody,
    // delayMs, cut "before-head" or "mid-body", times).
    void answer(const nlohmann::json& rule) const;
    // What the program sent, oldest first: method, path, rawQuery, query, headers, body, parts.
    std::vector<nlohmann::json> requests(long since = 0) const;
    // The live channel's log: handshakes (authorization, auth), events the program sent.
    std::vector<nlohmann::json> live_log(long since = 0) const;
    // Whether a live connection has announced its agent: the tenant's events reach only such a
    // connection, and the program counts as connected once the announcement is on its way.
    bool agent_announced() const;
    void emit_event(const std::string& event, const nlohmann::json& args) const;
    void close_sockets() const;
    void visitor_message(const std::string& conversation_id, const std::string& content) const;

    // A GET of the REST interface as the service answers it (whole envelope), for comparing
    // with what the program read.
    nlohmann::json get(const std::string& path, const std::string& token) const;
    // The raw bytes behind an absolute link of this stand-in.
    std::string fetch(const std::string& link) const;

private:
    // The status and the JSON body of one call.
    std::pair<int, nlohmann::json> call(const std::string& method, const std::string& path,
                                        const std::string& token, const nlohmann::json* body) const;

    std::filesystem::path ca_cert_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string base_url_;
    std::string password_;
};

} // namespace bv::e2e
