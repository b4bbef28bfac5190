/*
 * Parses an https service address into host, port and whether the host is an IP literal, and
 * renders the Host header from the result. Only the authority is read: path, query and fragment
 * are cut off, and user information is refused.
 */
#include "realtime/origin.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>

namespace bv::realtime::socketio {

namespace {

// Tries the IPv4 text form, then IPv6; an in6_addr is large enough to hold either result.
bool is_ip_address(const std::string& host) {
    in6_addr address{};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

} // namespace

std::string Origin::host_header() const {
    // A host with a colon is an IPv6 literal and is bracketed again. The port is omitted only when
    // it is 443: host "::1" with port 8443 gives "[::1]:8443".
    const auto name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return port == "443" ? name : name + ":" + port;
}

std::expected<Origin, std::string> parse_origin(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    // The scheme matches case-insensitively: each URL byte is lowered before it is compared with
    // the lowercase pattern.
    const bool secure = url.size() >= scheme.size() &&
                        std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
                            return a == std::tolower(static_cast<unsigned char>(b));
                        });
    if (!secure) return std::unexpected("the service address must begin with https://");
    const auto rest = url.substr(scheme.size());
    // The authority ends at the first "/", "?" or "#"; when none appears, it is the whole rest.
    const auto authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos)
        return std::unexpected("the service address must not hold user information");
    Origin origin;
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::unexpected("the service address has an unclosed [");
        origin.host = std::string(authority.substr(1, close - 1));
        const auto after = authority.substr(close + 1);
        // After a bracketed host, only nothing or ":port" may follow.
        if (!after.empty()) {
            if (after[0] != ':') return std::unexpected("the service address has a bad port");
            port = after.substr(1);
        }
    } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        origin.host = std::string(authority.substr(0, colon));
        port = authority.substr(colon + 1);
    } else {
        origin.host = std::string(authority);
    }
    if (origin.host.empty()) return std::unexpected("the service address has no host");
    // An empty port, as in "host:" or when no port is given, leaves origin.port as Origin starts
    // it.
    if (!port.empty()) {
        // At most five digits keeps stoi from overflowing. Zero and values above 65535, such as
        // 70000, are then refused.
        const bool digits = port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
                                return c >= '0' && c <= '9';
                            });
        if (!digits || std::stoi(std::string(port)) == 0 || std::stoi(std::string(port)) > 65535)
            return std::unexpected("the service address has a bad port");
        origin.port = std::string(port);
    }
    origin.ip_literal = is_ip_address(origin.host);
    return origin;
}

} // namespace bv::realtime::socketio
