#pragma once
// The outcome of a failed service call.

#include <cstdint>
#include <expected>

namespace bv::api {

struct ApiError {
    enum class Kind : std::uint8_t {
        Network,        // no response head: could not build, connect, TLS, write, or time-out
        Unauthorized,   // 401
        NotAgent,       // the signed-in user is not an agent
        Forbidden,      // 403
        BadCredentials, // sign-in refused (400 or 401 to login)
        RateLimited,    // 429
        HttpStatus,     // any other status outside 200..299, in `status`
        Invalid,        // unreadable 2xx answer, or a case the endpoint names
    };
    Kind kind = Kind::Network;
    std::uint16_t status = 0; // only for Kind::HttpStatus
    // A change that went out whole and whose answer never came whole (a time-out, a connection
    // cut after the request): the service may have applied it. Network or Invalid.
    bool outcome_unknown = false;

    static constexpr ApiError of(Kind k) { return {k, 0, false}; }
    static constexpr ApiError http(std::uint16_t code) { return {Kind::HttpStatus, code, false}; }
    static constexpr ApiError unanswered(Kind k) { return {k, 0, true}; }
    friend bool operator==(const ApiError&, const ApiError&) = default;
};

template <class T>
using Result = std::expected<T, ApiError>;

} // namespace bv::api
