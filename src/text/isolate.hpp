#pragma once
// A text from outside shown beside our own words, as a direction run of its own. A visitor's name
// or a file name may hold explicit direction controls (a right-to-left override turns "gnp.exe"
// into what reads as "exe.png") or right-to-left letters, and either can reorder the characters
// around it on the same line: a file's size label, a separator, the words of a notification's
// title. Wrapped in a first-strong isolate, with whatever embeddings, overrides and isolates it
// leaves open closed before the isolate ends, the text keeps its own order inside and cannot move
// anything outside.

#include "text/utf8.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bv::text {

inline constexpr std::string_view first_strong_isolate = "\u2068";
inline constexpr std::string_view pop_directional_isolate = "\u2069";
inline constexpr std::string_view pop_directional_formatting = "\u202C";

// The explicit direction runs a text leaves open, paired as the Unicode bidirectional algorithm
// pairs them: a PDF closes the innermost embedding or override but never reaches past an open
// isolate; a PDI closes the innermost isolate and everything opened inside it; a paragraph
// separator ends them all. Closers without a partner are ignored by the algorithm, so the closers
// given here never close more than the text opened, whatever depth limits a renderer applies.
class OpenRuns {
public:
    // Takes the next character of the text.
    void read(char32_t c) {
        switch (c) {
        case 0x202A: // LRE
        case 0x202B: // RLE
        case 0x202D: // LRO
        case 0x202E: // RLO
            isolate_.push_back(false);
            break;
        case 0x2066: // LRI
        case 0x2067: // RLI
        case 0x2068: // FSI
            isolate_.push_back(true);
            break;
        case 0x202C: // PDF
            if (!isolate_.empty() && !isolate_.back()) isolate_.pop_back();
            break;
        case 0x2069: // PDI
            for (std::size_t n = isolate_.size(); n > 0; --n) {
                if (isolate_[n - 1]) {
                    isolate_.resize(n - 1);
                    break;
                }
            }
            break;
        default:
            if (is_paragraph_separator(c)) isolate_.clear();
        }
    }

    // Reads every character of UTF-8 text; bytes that are not valid UTF-8 are passed over.
    void read(std::string_view utf8) {
        for (std::size_t i = 0; i < utf8.size();) {
            const auto sequence = utf8_sequence(utf8.substr(i));
            if (sequence.valid) read(decode(utf8.substr(i, sequence.length)));
            i += sequence.length;
        }
    }

    bool empty() const { return isolate_.empty(); }

    // Whether a PDI read now would close one of the text's own isolates.
    bool isolate_open() const {
        for (const bool isolate : isolate_) {
            if (isolate) return true;
        }
        return false;
    }

    // The characters (UTF-8) that close every run still open, the innermost first.
    std::string closers() const {
        std::string out;
        for (auto it = isolate_.rbegin(); it != isolate_.rend(); ++it)
            out += *it ? pop_directional_isolate : pop_directional_formatting;
        return out;
    }

    // Bidirectional class B: where the algorithm starts a new paragraph.
    static bool is_paragraph_separator(char32_t c) {
        return c == 0x0A || c == 0x0D || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2029;
    }

    // The code point of one valid UTF-8 sequence.
    static char32_t decode(std::string_view sequence) {
        const auto lead = static_cast<unsigned char>(sequence[0]);
        if (sequence.size() == 1) return lead;
        char32_t c = lead & (0x7F >> sequence.size());
        for (std::size_t k = 1; k < sequence.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
        return c;
    }

private:
    std::vector<bool> isolate_; // the runs open, outermost first: isolate or not
};

// `text` as one isolated direction run: U+2068 before it, and after it the closers of what it left
// open and U+2069. A paragraph separator inside ends the run and starts another after it, so that
// no part of the text stands outside an isolate; a PDI that closes nothing of the text's own is
// dropped, since it would close the run early. Empty stays empty. Wrap a text after cutting it
// to its length, so that the cut never takes the closers away.
inline std::string isolate(std::string_view text) {
    if (text.empty()) return {};
    std::string out;
    out.reserve(text.size() + first_strong_isolate.size() + pop_directional_isolate.size());
    out += first_strong_isolate;
    OpenRuns open;
    for (std::size_t i = 0; i < text.size();) {
        const auto sequence = utf8_sequence(text.substr(i));
        const auto piece = text.substr(i, sequence.length);
        i += sequence.length;
        if (sequence.valid) {
            const char32_t c = OpenRuns::decode(piece);
            if (c == 0x2069 && !open.isolate_open()) {
                // It would close the isolate around the text, leaving the rest of it outside.
                continue;
            }
            if (OpenRuns::is_paragraph_separator(c)) {
                out += open.closers();
                out += pop_directional_isolate;
                out += piece;
                out += first_strong_isolate;
            } else {
                out += piece;
            }
            open.read(c);
            continue;
        }
        out += piece;
    }
    out += open.closers();
    out += pop_directional_isolate;
    return out;
}

} // namespace bv::text
