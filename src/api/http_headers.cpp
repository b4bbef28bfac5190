/*
 * Checks header text before it is sent. header_value_allowed rejects control bytes in a value, and
 * media_type_parses accepts a media type of the form type/subtype followed by ";name=value"
 * parameters, where each value is a token or a quoted string. Both work through a Cursor that only
 * moves forward.
 */
#include "api/http_headers.hpp"

#include <cstddef>

namespace bv::api {

namespace {

// HTTP token characters are digits, letters and the listed symbols. Separators such as '/', ';',
// '=', '"' and space are not among them, which is why they end a token.
bool is_token_char(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool at_end() const { return pos_ == text_.size(); }
    bool take(char c) {
        if (at_end() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // Consumes the longest run of token characters and fails only when that run is empty.
    bool token() {
        const auto start = pos_;
        while (!at_end() && is_token_char(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        return pos_ > start;
    }
    void blanks() {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }
    // Escapes are skipped in pairs, so a backslash before a quote does not end the string. The
    // string fails when it is unterminated or holds a control byte other than tab, or DEL.
    bool quoted() {
        if (!take('"')) return false;
        while (!at_end()) {
            const auto c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') return true;
            if (c == '\\') {
                if (at_end()) return false;
                const auto escaped = static_cast<unsigned char>(text_[pos_++]);
                if ((escaped < 0x20 && escaped != '\t') || escaped == 0x7F) return false;
            } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
                return false;
            }
        }
        return false;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// Tab and bytes of 0x80 and above pass, while CR and LF do not, so a value cannot start a new
// header line. An empty value passes.
bool header_value_allowed(std::string_view value) {
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

// For example, "text/plain; charset=utf-8" passes: token, '/', token, blanks, ';', blanks, token,
// '=', token, then the end. "text/plain;" fails after the ';', and no blanks are allowed around
// '/' or '='.
bool media_type_parses(std::string_view text) {
    Cursor in(text);
    if (!in.token() || !in.take('/') || !in.token()) return false;
    for (;;) {
        in.blanks();
        if (in.at_end()) return true;
        if (!in.take(';')) return false;
        in.blanks();
        if (!in.token() || !in.take('=')) return false;
        if (!in.token() && !in.quoted()) return false;
    }
}

} // namespace bv::api
