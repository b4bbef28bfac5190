#pragma once
// What of a notification's title and body may reach the notification server: no C0 control
// character but tab and the line ends, and no DEL. Escape sequences, bells and backspaces from a
// visitor's text would otherwise reach a server that may act on them, and a NUL would end the text
// there (the bus carries no NUL inside a string).

#include <string>
#include <string_view>

namespace bv::notify {

// The text without those characters; everything else, invalid UTF-8 included, stays as it is
// (no byte of a multi-byte character is below 0x80).
inline std::string without_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) continue;
        out += ch;
    }
    return out;
}

} // namespace bv::notify
