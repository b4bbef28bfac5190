#pragma once
// The service's https origin as the live channel's connection needs it.

#include <expected>
#include <string>
#include <string_view>

namespace bv::realtime::socketio {

struct Origin {
    std::string host; // without the brackets of an IPv6 literal
    std::string port = "443";
    bool ip_literal = false;

    // The value of the Host header: brackets around IPv6, the port when it is not 443.
    std::string host_header() const;
};

// Reads "https://host[:port][/...]"; anything else (another scheme, user information, a bad
// port) is refused with a reason.
std::expected<Origin, std::string> parse_origin(std::string_view url);

} // namespace bv::realtime::socketio
