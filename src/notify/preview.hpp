#pragma once
// The one-line preview of a message: the body of a notification and the last-message line of a
// conversation row.

#include "text/trim.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace bv::notify {

// The longest preview, in characters (Unicode scalar values), the ellipsis included.
inline constexpr std::size_t preview_length = 140;

// The text's words, split at runs of Unicode white space and joined by single blanks, shortened
// to the first 139 characters and "…" when more than 140 remain. Reading stops as soon as the
// preview is known, so a huge text costs no more than a short one. A byte that does not start a
// valid UTF-8 character counts as one character and is kept as it is.
inline std::string preview(std::string_view text) {
    std::string out;
    std::size_t chars = 0;      // characters in `out`
    std::size_t cut = 0;        // size of `out` after its 139th character
    bool pending_blank = false; // white space seen since the last word
    std::size_t i = 0;
    while (i < text.size()) {
        if (const auto white = text::detail::white_at(text, i); white > 0) {
            pending_blank = !out.empty();
            i += white;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t n = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
        if (i + n > text.size()) n = 1;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                n = 1;
                break;
            }
        }
        const std::size_t added = pending_blank ? 2 : 1;
        if (chars + added > preview_length) {
            out.resize(cut);
            out += "\u2026";
            return out;
        }
        if (pending_blank) {
            out += ' ';
            if (++chars == preview_length - 1) cut = out.size();
            pending_blank = false;
        }
        out.append(text.substr(i, n));
        if (++chars == preview_length - 1) cut = out.size();
        i += n;
    }
    return out;
}

} // namespace bv::notify
