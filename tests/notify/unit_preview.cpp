/*
 * Checks preview, which trims white space at both ends, turns each inner run of white space into
 * one blank, and caps the result at 140 characters. A longer result keeps 139 characters and puts
 * an ellipsis in the 140th place. Characters are counted by code point, and a byte that is not
 * valid UTF-8 counts as one. A 20 MB input gives the same short line.
 */
#include "notify/preview.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::notify {
namespace {

TEST(Preview, JoinsWordsAndShortensByCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // For example, 141 x become 139 x plus the ellipsis, 140 characters in all; exactly 140 are
    // left whole. The euro rows show the count is by character, not byte: 140 euro signs are 420
    // bytes and stay whole.
    const Case cases[] = {
        {"blanks at both ends, line break and tab inside", "  Hello\n\tthere \r\n friend  ",
         "Hello there friend"},
        {"no-break and ideographic spaces are white space", "a\u00A0\u00A0b\u3000c", "a b c"},
        {"empty", "", ""},
        {"all blank", " \n\t\u2028 ", ""},
        {"exactly 140 characters", test::repeat("x", 140), test::repeat("x", 140)},
        {"141 characters", test::repeat("x", 141), test::repeat("x", 139) + "\u2026"},
        {"140 two-byte characters are not shortened", test::repeat("\u00FC", 140),
         test::repeat("\u00FC", 140)},
        {"140 three-byte characters are not shortened", test::repeat("\u20AC", 140),
         test::repeat("\u20AC", 140)},
        {"141 three-byte characters", test::repeat("\u20AC", 141),
         test::repeat("\u20AC", 139) + "\u2026"},
        {"a blank that falls on the 140th place counts", test::repeat("x", 139) + " y",
         test::repeat("x", 139) + "\u2026"},
        {"a blank on the 139th place is kept", test::repeat("x", 138) + " yy",
         test::repeat("x", 138) + " \u2026"},
        {"a byte that is not UTF-8 counts as one character",
         "a\xFF"
         "b",
         "a\xFF"
         "b"},
        {"a cut multi-byte character at the end", "ab\xE2\x82", "ab\xE2\x82"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preview(c.text), c.expected) << c.name;
}

TEST(Preview, AHugeTextGivesTheSameShortLine) {
    // 4,000,000 repeats of the five bytes "word " give 20,000,000 bytes.
    const std::string huge = test::repeat("word ", 4'000'000); // 20 MB
    const auto line = preview(huge);
    // 27 words with their blanks fill 135 places and "word" brings the line to 139. The blank that
    // would be the 140th becomes the ellipsis.
    EXPECT_EQ(line, test::repeat("word ", 27) + "word\u2026") << "27 words and a blank are 135";
}

} // namespace
} // namespace bv::notify
