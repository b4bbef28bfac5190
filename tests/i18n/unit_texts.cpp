/*
 * Checks the text table behind t(lang, key) for every language and key, then the language helpers
 * code() and from_locale(). Each text must be non-empty, unpadded, free of control characters,
 * braces, percent signs and look-alike punctuation, and unique within its language. Further tests
 * pin single texts, put the ellipsis only at the end of the five waiting texts, check how
 * DraftCheck joins its halves, and count how many texts match English. The helpers key_at and
 * where let the loops walk keys by index and label each failure.
 */
#include "i18n/i18n.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>

namespace bv::i18n {
namespace {

// The order matters: CodesAreTheTwoLetterTargets pairs it index by index with "en", "tr", "de",
// "es".
constexpr std::array all_langs{Lang::English, Lang::Turkish, Lang::German, Lang::Spanish};

// The loops pass indices from 0 to key_count - 1, so every key is visited without being listed.
Key key_at(std::size_t i) {
    return static_cast<Key>(i);
}

// Label for SCOPED_TRACE, for example "language de key 5" for German and index 5.
std::string where(Lang lang, std::size_t key) {
    return "language " + std::string(code(lang)) + " key " + std::to_string(key);
}

// Characters that look like an apostrophe, a full stop run or a middle dot but are not the ones
// the interface uses.
constexpr std::array<std::string_view, 6> look_alikes{"\u2019", "\u2018", "\u00B4",
                                                      "`",      "...",    "\u2022"};

// One character that takes three bytes in UTF-8, which is why the Loading check below expects 7 +
// 3 bytes.
constexpr std::string_view ellipsis = "\u2026";

constexpr std::array ellipsis_keys{Key::SigningIn, Key::ComposerPlaceholder, Key::Connecting,
                                   Key::Loading, Key::Translating};

// A linear scan is enough for five entries.
bool is_ellipsis_key(Key key) {
    for (auto k : ellipsis_keys)
        if (k == key) return true;
    return false;
}

TEST(Texts, EveryKeyHasAWellFormedTextInEveryLanguage) {
    for (auto lang : all_langs) {
        // Kept per language, so two languages may share a text; only a repeat within one language
        // fails.
        std::set<std::string_view> seen;
        for (std::size_t i = 0; i < key_count; ++i) {
            SCOPED_TRACE(where(lang, i));
            const auto text = t(lang, key_at(i));
            // ASSERT ends the test on an empty text, because front() and back() below would be
            // undefined on it.
            ASSERT_FALSE(text.empty());
            EXPECT_NE(text.front(), ' ');
            EXPECT_NE(text.back(), ' ');
            // Any newline, carriage return, tab, brace or percent sign fails, so no text carries
            // placeholder or format syntax.
            EXPECT_EQ(text.find_first_of("\n\r\t{}%"), std::string_view::npos) << text;
            for (auto bad : look_alikes)
                EXPECT_EQ(text.find(bad), std::string_view::npos) << text;
            // insert(...).second is false when the same text was already seen for this language.
            EXPECT_TRUE(seen.insert(text).second) << "repeated text: " << text;
        }
    }
}

TEST(Texts, LookupGivesTheSameLastingText) {
    const auto first = t(Lang::German, Key::Quit);
    const auto again = t(Lang::German, Key::Quit);
    // Equal data() pointers show both lookups view the same lasting storage rather than fresh
    // copies.
    EXPECT_EQ(first.data(), again.data());
    EXPECT_EQ(first, "Beenden");
}

TEST(Texts, EllipsisIsOneCharacterAtTheEndOfExactlyTheFiveWaitingTexts) {
    for (auto lang : all_langs) {
        for (std::size_t i = 0; i < key_count; ++i) {
            SCOPED_TRACE(where(lang, i));
            const auto text = t(lang, key_at(i));
            if (is_ellipsis_key(key_at(i))) {
                EXPECT_TRUE(text.ends_with(ellipsis)) << text;
                // find gives the first ellipsis; its being at size - 3 means the final one is the
                // only one.
                EXPECT_EQ(text.find(ellipsis), text.size() - ellipsis.size()) << text;
                // The character before the ellipsis must not be a full stop, so no text ends in
                // ".…".
                EXPECT_FALSE(text.substr(0, text.size() - ellipsis.size()).ends_with('.'));
            } else {
                EXPECT_EQ(text.find(ellipsis), std::string_view::npos) << text;
            }
        }
    }
    EXPECT_EQ(t(Lang::English, Key::Loading), "Loading\u2026");
    EXPECT_EQ(t(Lang::English, Key::Loading).size(), 7u + 3u);
}

TEST(Texts, DraftCheckJoinsItsHalvesWithABlankMiddleDotBlank) {
    for (auto lang : all_langs) {
        SCOPED_TRACE(code(lang));
        const auto check = t(lang, Key::DraftCheck);
        // The separator is blank, middle dot, blank.
        const auto dot = check.find(" \u00B7 ");
        ASSERT_NE(dot, std::string_view::npos) << check;
        EXPECT_EQ(check.substr(0, dot), t(lang, Key::Draft));
        // With the blank at index i, the dot's two bytes sit at i + 1 and i + 2, so searching from
        // i + 3 looks only for a second dot.
        EXPECT_EQ(check.find("\u00B7", dot + 3), std::string_view::npos);
    }
    EXPECT_EQ(t(Lang::English, Key::DraftCheck), "Draftsmith draft \u00B7 check before sending");
}

TEST(Texts, ApostrophesAreTheTypewriterOne) {
    struct Case {
        Lang lang;
        Key key;
        std::string_view text;
    };
    // Each text uses the plain apostrophe; the curly and accent forms are among look_alikes and
    // would fail the first test.
    const Case cases[] = {
        {Lang::English, Key::Unreachable,
         "Can't reach the server. Check your internet connection."},
        {Lang::English, Key::NotAllowed, "You're not allowed to do this."},
        {Lang::English, Key::InternalHint, "The visitor doesn't see this"},
        {Lang::English, Key::FileTypeRejected, "This file type can't be sent."},
        {Lang::English, Key::FileUnreadable, "The file couldn't be read."},
        {Lang::Turkish, Key::SignInTitle, "Brambleview'a giri\u015F yap\u0131n"},
        {Lang::Turkish, Key::OpenApp, "Brambleview'\u0131 a\u00E7"},
        {Lang::Turkish, Key::FileTooLarge, "Dosya 10 MB'tan b\u00FCy\u00FCk."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(where(c.lang, static_cast<std::size_t>(c.key)));
        EXPECT_EQ(t(c.lang, c.key), c.text);
    }
}

TEST(Texts, LanguagesDifferOrAgreeWhereIntended) {
    for (auto lang : all_langs) {
        SCOPED_TRACE(code(lang));
        EXPECT_EQ(t(lang, Key::AssistantName), "Draftsmith");
        // The size limit appears as "10 MB" in every language.
        EXPECT_NE(t(lang, Key::FileTooLarge).find("10 MB"), std::string_view::npos);
    }
    // German keeps the English word for these three keys; Turkish and Spanish translate them.
    for (auto key : {Key::Online, Key::Offline, Key::Live}) {
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_EQ(t(Lang::German, key), t(Lang::English, key));
        EXPECT_NE(t(Lang::Turkish, key), t(Lang::English, key));
        EXPECT_NE(t(Lang::Spanish, key), t(Lang::English, key));
    }
    EXPECT_EQ(t(Lang::Turkish, Key::AssignedTo), "Atanan:");
    EXPECT_EQ(t(Lang::German, Key::AssignedTo), "Zugewiesen:");
    EXPECT_EQ(t(Lang::English, Key::AssignedTo), "Assigned to");
    EXPECT_EQ(t(Lang::Spanish, Key::AssignedTo), "Asignada a");
}

TEST(Texts, EveryLanguageIsTranslatedRatherThanCopied) {
    for (auto lang : {Lang::Turkish, Lang::German, Lang::Spanish}) {
        std::size_t same = 0;
        // The comparison's bool adds 0 or 1.
        for (std::size_t i = 0; i < key_count; ++i)
            same += t(lang, key_at(i)) == t(Lang::English, key_at(i));
        // Only the assistant's name, and in German three connection words, stay English.
        EXPECT_EQ(same, lang == Lang::German ? 4u : 1u) << code(lang);
    }
}

TEST(Languages, CodesAreTheTwoLetterTargets) {
    const std::array<std::string_view, 4> codes{"en", "tr", "de", "es"};
    for (std::size_t i = 0; i < all_langs.size(); ++i)
        EXPECT_EQ(code(all_langs[i]), codes[i]);
}

TEST(Languages, LocaleIdentifierPicksByItsFirstTwoLettersInAnyCase) {
    struct Case {
        std::string_view locale;
        Lang expected;
    };
    // Only the first two letters count, in any case: "det" gives German, " de" gives English
    // because the blank is one of the two, one-letter and empty identifiers fall back to English,
    // and so do unknown codes such as "pt" or "fr".
    const Case cases[] = {
        {"tr-TR", Lang::Turkish}, {"tr_TR.UTF-8", Lang::Turkish}, {"TR", Lang::Turkish},
        {"de", Lang::German},     {"DE", Lang::German},           {"de-AT", Lang::German},
        {"De_CH", Lang::German},  {"es", Lang::Spanish},          {"es-419", Lang::Spanish},
        {"eS", Lang::Spanish},    {"en-US", Lang::English},       {"pt-BR", Lang::English},
        {"fr", Lang::English},    {"C", Lang::English},           {"POSIX", Lang::English},
        {"t", Lang::English},     {"d", Lang::English},           {"", Lang::English},
        {"det", Lang::German},    {" de", Lang::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("locale \"" + std::string(c.locale) + "\"");
        EXPECT_EQ(from_locale(c.locale), c.expected);
    }
}

} // namespace
} // namespace bv::i18n
