#include "api/http_json.hpp"

#include "text/utf8.hpp"

#include <cstdint>

namespace bv::api {

namespace {

// The JSON string form of `s` without its quotes, piece by piece: standard escapes, other control
// characters as \u00xx, UTF-8 as it is, and each invalid UTF-8 sequence (its longest valid start)
// as U+FFFD. This is what nlohmann/json writes with its replacing error handler.
template <class Sink>
void escape(std::string_view s, Sink&& put) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            switch (b0) {
            case '"':
                put("\\\"", 2);
                break;
            case '\\':
                put("\\\\", 2);
                break;
            case '\b':
                put("\\b", 2);
                break;
            case '\f':
                put("\\f", 2);
                break;
            case '\n':
                put("\\n", 2);
                break;
            case '\r':
                put("\\r", 2);
                break;
            case '\t':
                put("\\t", 2);
                break;
            default:
                if (b0 < 0x20) {
                    const char u[6] = {'\\', 'u', '0', '0', hex[b0 >> 4], hex[b0 & 0xF]};
                    put(u, 6);
                } else {
                    put(&s[i], 1);
                }
            }
            ++i;
            continue;
        }
        const auto sequence = text::utf8_sequence(s.substr(i));
        if (sequence.valid) {
            put(&s[i], sequence.length);
        } else {
            put("\xEF\xBF\xBD", 3);
        }
        i += sequence.length;
    }
}

} // namespace

std::string compact_object(std::initializer_list<JsonMember> members) {
    // Measured first and written into one allocation: the body of a sign-in holds the password,
    // and a growing string would leave copies of it behind in memory it gave back.
    std::size_t size = 2;
    const auto count = [&size](const char*, std::size_t n) { size += n; };
    for (const auto& [key, value] : members) {
        size += 6; // two pairs of quotes, the colon and the comma or closing brace
        escape(key, count);
        escape(value, count);
    }
    std::string out;
    out.reserve(size);
    const auto append = [&out](const char* p, std::size_t n) { out.append(p, n); };
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : members) {
        if (!first) out.push_back(',');
        first = false;
        out.push_back('"');
        escape(key, append);
        out.append("\":\"");
        escape(value, append);
        out.push_back('"');
    }
    out.push_back('}');
    return out;
}

} // namespace bv::api
