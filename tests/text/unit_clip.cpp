// Bounds on texts from the service: cut at character boundaries, never reading past the limit.

#include "text/clip.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::text {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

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
        {"two-byte characters count once", repeat("\u00FC", 6), 4, repeat("\u00FC", 4)},
        {"four-byte characters count once", repeat("\U0001F600", 3), 2, repeat("\U0001F600", 2)},
        {"a cut sequence at the end is one byte per character", "ab\xE2\x82", 3, "ab\xE2"},
        {"a stray continuation byte is one character", "\x80\x80xyz", 3, "\x80\x80x"},
        {"nothing", "abc", 0, ""},
        {"empty", "", 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clip(c.text, c.max), c.expected) << c.name;
}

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
        {"multi-byte", repeat("\u20AC", 10), 4, repeat("\u20AC", 3) + "\u2026"},
        {"limit zero", "abc", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shorten(c.text, c.max), c.expected) << c.name;
}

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
        {"at the limit", repeat("x", line_limit), repeat("x", line_limit)},
        {"over the limit", repeat("x", line_limit + 1), repeat("x", line_limit - 1) + "\u2026"},
        {"blanks around a long name", "   " + repeat("y", 300) + "   ",
         repeat("y", line_limit - 1) + "\u2026"},
        {"blank as far as it is read", repeat(" ", 4 * line_limit) + "late", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(non_blank_line(c.text), c.expected) << c.name;
}

TEST(Clip, AHugeTextGivesWhatAShortOneGives) {
    // A name of 20 MB: the result is the same as for its first few hundred characters, and it
    // points into the text's start (nothing past the limit was copied).
    const std::string huge = repeat("Grace Hopper ", 20 * 1024 * 1024 / 13);
    const std::string short_one = huge.substr(0, 4 * line_limit + 10);
    EXPECT_EQ(clip(huge, line_limit), clip(short_one, line_limit));
    EXPECT_EQ(clip(huge, line_limit).data(), huge.data());
    EXPECT_EQ(shorten(huge), shorten(short_one));
    EXPECT_EQ(non_blank_line(huge), non_blank_line(short_one));
    ASSERT_TRUE(non_blank_line(huge));
    EXPECT_TRUE(non_blank_line(huge)->ends_with("\u2026"));
}

TEST(Clip, LongWordsGetBreakOpportunities) {
    const std::string z = "\u200B";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"short words stay", "Hello there, friend", "Hello there, friend"},
        {"a word of exactly the longest length", repeat("a", longest_word),
         repeat("a", longest_word)},
        {"one character more", repeat("a", longest_word + 1), repeat("a", longest_word) + z + "a"},
        {"a long run, then white space resets the count",
         repeat("b", 2 * longest_word + 1) + " " + repeat("c", longest_word),
         repeat("b", longest_word) + z + repeat("b", longest_word) + z + "b " +
             repeat("c", longest_word)},
        {"characters, not bytes", repeat("\u00FC", longest_word + 1),
         repeat("\u00FC", longest_word) + z + "\u00FC"},
        {"a break already there counts", repeat("d", 10) + z + repeat("d", 10),
         repeat("d", 10) + z + repeat("d", 10)},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(breakable(c.text), c.expected) << c.name;
}

// A break goes only where the two characters are drawn apart anyway: never between a letter and
// its accent, inside an emoji sequence or a flag, or inside a word of a joining script. It then
// comes at the next place that allows one.
TEST(Clip, BreaksDoNotSplitWhatIsDrawnAsOne) {
    const std::string z = "\u200B";
    const std::string a11 = repeat("a", longest_word - 1);
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string germany = "\U0001F1E9\U0001F1EA", france = "\U0001F1EB\U0001F1F7";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a combining accent stays on its letter", a11 + "e\u0301x", a11 + "e\u0301" + z + "x"},
        {"two accents on one letter", a11 + "o\u0308\u0304x", a11 + "o\u0308\u0304" + z + "x"},
        {"an emoji family stays whole", repeat("a", longest_word - 2) + family + "!",
         repeat("a", longest_word - 2) + family + z + "!"},
        {"a skin tone stays on its hand", a11 + "\U0001F44D\U0001F3FD!",
         a11 + "\U0001F44D\U0001F3FD" + z + "!"},
        {"a variation selector stays on its symbol", a11 + "\u2764\uFE0F!",
         a11 + "\u2764\uFE0F" + z + "!"},
        {"flags break between pairs only", a11 + germany + france, a11 + germany + z + france},
        {"a Thai vowel mark stays on its consonant",
         repeat("\u0E2A", longest_word - 1) + "\u0E27\u0E31\u0E2A",
         repeat("\u0E2A", longest_word - 1) + "\u0E27\u0E31" + z + "\u0E2A"},
        {"a Hindi word is not broken inside", repeat("\u0928\u092E\u0938\u094D\u0924\u0947", 3),
         repeat("\u0928\u092E\u0938\u094D\u0924\u0947", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(breakable(c.text), c.expected) << c.name;
}

} // namespace
} // namespace bv::text
