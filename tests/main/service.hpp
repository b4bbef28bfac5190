#pragma once
// A stand-in for the service on loopback: cpp-httplib over HTTPS with a certificate of a test CA
// that the process trusts. It knows one agent, "ada@example.com" with the password "right-pw",
// whose token is "tok-ada", and lists the conversations it is given.

#include "api/records.hpp"
#include "support/loopback.hpp"

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace bv::test {

inline constexpr const char* agent_email = "ada@example.com";
inline constexpr const char* agent_password = "right-pw";
inline constexpr const char* agent_token = "tok-ada";

class Service {
public:
    Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // "https://127.0.0.1:<port>"
    std::string base_url() const;

    // The rows of every list answer: (id, unread count).
    void set_rows(std::vector<std::pair<std::string, std::uint32_t>> rows);

    // Requests as "METHOD path", in arrival order.
    std::vector<std::string> requests() const;
    // The bodies of the sign-in requests, in arrival order.
    std::vector<std::string> sign_in_bodies() const;

private:
    void note(const httplib::Request& request);

    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> sign_in_bodies_;
    std::vector<std::pair<std::string, std::uint32_t>> rows_;
    LoopbackHttps https_; // last: it stops before what its handlers touch goes
};

} // namespace bv::test
