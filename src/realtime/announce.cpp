/*
 * Helpers for announcing an agent to the live service: one-line reports on standard error, a
 * device label fixed at compile time, and the argument that joins an agent to the service.
 */
#include "realtime/session.hpp"

#include <cstdio>

namespace bv::realtime {

using nlohmann::json;

void report(std::string_view text) {
    std::string line = "[brambleview] ";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Control bytes and DEL become blanks, so a service's error text cannot split the report
        // line or send terminal escapes.
        line += b < 0x20 || b == 0x7F ? ' ' : c;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string device_text() {
#if defined(__APPLE__)
    constexpr std::string_view system = "macos";
#elif defined(_WIN32)
    constexpr std::string_view system = "windows";
#elif defined(__linux__)
    constexpr std::string_view system = "linux";
#elif defined(__FreeBSD__)
    constexpr std::string_view system = "freebsd";
#else
    constexpr std::string_view system = "unknown";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    constexpr std::string_view architecture = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    constexpr std::string_view architecture = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    constexpr std::string_view architecture = "x86";
#elif defined(__arm__)
    constexpr std::string_view architecture = "arm";
#else
    constexpr std::string_view architecture = "unknown";
#endif
    // The label comes from platform macros, for example "desktop-linux-x86_64" on a Linux x86-64
    // build; an unrecognised system or architecture gives "unknown" in its place.
    return "desktop-" + std::string(system) + "-" + std::string(architecture);
}

json join_agent_argument(const Identity& identity, const std::optional<std::string>& status) {
    // Objects keep their keys sorted by byte value, the order the service expects.
    json argument = json::object();
    argument["agentId"] = identity.agent_id;
    argument["deviceId"] = device_text();
    // Without a status the key is left out, not sent as null.
    if (status) argument["status"] = *status;
    argument["tenantId"] = identity.tenant_id;
    argument["userType"] = "agent";
    return argument;
}

} // namespace bv::realtime
