// Bounds on texts from the service: cut at character boundaries, never reading past the limit.

#include "text/clip.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::text {
namespace {

// The limit counts characters, not bytes: six "ü" are twelve bytes, and a limit of 4 keeps eight
// of them. Bytes that form no whole character count one each, so "ab" plus a cut three-byte
// sequence, limited to 3, keeps "ab" and the sequence's first byte, and two stray continuation
// bytes fill two of the three places.
TEST(Clip, CutsAtCharacterBoundaries) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"shorter than the limit", "Ada", 5, "Ada"},
        {"exactly the limit", "Grace", 5, "Grace"},
        {"longer", "Lovelace", 4, "Love"},
        {"two-byte characters count once", test::repeat("\u00FC", 6), 4, test::repeat("\u00FC", 4)},
        {"four-byte characters count once", test::repeat("\U0001F600", 3), 2,
         test::repeat("\U0001F600", 2)},
        {"a cut sequence at the end is one byte per character", "ab\xE2\x82", 3, "ab\xE2"},
        {"a stray continuation byte is one character", "\x80\x80xyz", 3, "\x80\x80x"},
        {"nothing", "abc", 0, ""},
        {"empty", "", 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clip(c.text, c.max), c.expected) << c.name;
}

// The "…" takes one of the places it is given: "Adam" limited to 3 keeps two letters plus the
// mark, and ten "€" limited to 4 keep three. Below the limit nothing is added, and a limit of zero
// leaves no room even for the mark.
TEST(Clip, ShortenMarksWhatWasCut) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"fits", "Ada", 3, "Ada"},
        {"one too many", "Adam", 3, "Ad\u2026"},
        {"multi-byte", test::repeat("\u20AC", 10), 4, test::repeat("\u20AC", 3) + "\u2026"},
        {"limit zero", "abc", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shorten(c.text, c.max), c.expected) << c.name;
}

// Blanks include the no-break space and the ideographic space, and a text that is blank or empty
// gives no line at all. Past line_limit the line is shortened to line_limit - 1 characters plus
// "…"; 300 letters are already over, so line_limit is below 300.
TEST(Clip, NonBlankLineTrimsAndBounds) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"trimmed", "  Ada \n", "Ada"},
        {"blank", " \t\u00A0\u3000", std::nullopt},
        {"empty", "", std::nullopt},
        {"at the limit", test::repeat("x", line_limit), test::repeat("x", line_limit)},
        {"over the limit", test::repeat("x", line_limit + 1),
         test::repeat("x", line_limit - 1) + "\u2026"},
        {"blanks around a long name", "   " + test::repeat("y", 300) + "   ",
         test::repeat("y", line_limit - 1) + "\u2026"},
        {"blank as far as it is read", test::repeat(" ", 4 * line_limit) + "late", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(non_blank_line(c.text), c.expected) << c.name;
}

// About 1.6 million copies of a 13-byte name, so any reading of the whole text would show in the
// test's time.
TEST(Clip, AHugeTextGivesWhatAShortOneGives) {
    // A name of 20 MB: the result is the same as for its first few hundred characters, and it
    // points into the text's start (nothing past the limit was copied).
    const std::string huge = test::repeat("Grace Hopper ", 20 * 1024 * 1024 / 13);
    // 4 * line_limit + 10 bytes are past everything the three functions read, so the results must
    // match the huge text's.
    const std::string short_one = huge.substr(0, 4 * line_limit + 10);
    EXPECT_EQ(clip(huge, line_limit), clip(short_one, line_limit));
    // The same data pointer shows that clip gives a view into the text itself rather than a copy.
    EXPECT_EQ(clip(huge, line_limit).data(), huge.data());
    EXPECT_EQ(shorten(huge), shorten(short_one));
    EXPECT_EQ(non_blank_line(huge), non_blank_line(short_one));
    // Stops the test here if there is no line, so the dereference below only ever runs on a value.
    ASSERT_TRUE(non_blank_line(huge));
    EXPECT_TRUE(non_blank_line(huge)->ends_with("\u2026"));
}

} // namespace
} // namespace bv::text
