// The strict UTF-8 reading shared by the service's texts and picked file names.

#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace bv::text {
namespace {

// A valid sequence gives its full length. An invalid one gives the number of bytes one replacement
// stands for: 1 when the second byte is already wrong for its lead (overlong, surrogate, past
// U+10FFFF, a lead past F4, a lone continuation), otherwise the valid start, so F0 9F followed by
// "A" gives 2 and a cut E2 80 gives both bytes.
TEST(Utf8, TellsEachSequenceAndHowManyBytesAReplacementStandsFor) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::size_t length;
        bool valid;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"ascii", "a"sv, 1, true},
        {"two bytes", "\xC3\xA9"sv, 2, true},
        {"three bytes", "\xE2\x80\xA6"sv, 3, true},
        {"four bytes, the last code point", "\xF4\x8F\xBF\xBF"sv, 4, true},
        {"overlong two-byte lead", "\xC0\xAE"sv, 1, false},
        {"overlong three bytes", "\xE0\x80\x80"sv, 1, false},
        {"surrogate", "\xED\xA0\x80"sv, 1, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80"sv, 1, false},
        {"lead past F4", "\xF5\x80\x80\x80"sv, 1, false},
        {"lone continuation", "\x80"sv, 1, false},
        {"cut short at the end", "\xE2\x80"sv, 2, false},
        {"broken in the middle", "\xF0\x9F\x41"sv, 2, false},
    };
    for (const auto& c : cases) {
        const auto sequence = utf8_sequence(c.bytes);
        EXPECT_EQ(sequence.length, c.length) << c.name;
        EXPECT_EQ(sequence.valid, c.valid) << c.name;
    }
}

// A text with no bytes is valid; a Latin-1 "é" or a sequence cut off at the end makes the whole
// text invalid.
TEST(Utf8, AcceptsATextOnlyWhenEverySequenceIsValid) {
    EXPECT_TRUE(valid_utf8(""));
    EXPECT_TRUE(valid_utf8("caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(valid_utf8("caf\xE9.txt"));
    EXPECT_FALSE(valid_utf8("ok\xE2\x80"));
}

} // namespace
} // namespace bv::text
