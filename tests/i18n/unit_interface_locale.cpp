// Which locale the interface language follows: the preferred-languages list first, when it
// names one of the four languages, then the system locale.

#include "i18n/i18n.hpp"

#include <gtest/gtest.h>

namespace bv::i18n {
namespace {

TEST(InterfaceLocale, ThePreferredLanguagesComeFirstWhenTheyNameAKnownLanguage) {
    struct Case {
        const char* name;
        const char* languages; // LANGUAGE
        const char* system;
        Lang want;
    };
    const Case cases[] = {
        {"no list: the system locale", "", "tr_TR", Lang::Turkish},
        {"one known language over the system's", "es", "de_DE", Lang::Spanish},
        {"a region after the code", "de_AT", "en_US", Lang::German},
        {"an encoding or variant after the code", "tr.UTF-8:en", "de_DE", Lang::Turkish},
        {"the first known entry wins", "fr_FR:pt_BR:es_MX:de", "en_US", Lang::Spanish},
        {"English named first holds over a known system language", "en_GB:de", "de_DE",
         Lang::English},
        {"upper-case code", "ES", "de_DE", Lang::Spanish},
        {"no known language in the list: the system's", "fr:pt_BR:it", "de_DE", Lang::German},
        {"empty entries and C are passed over", "::C:POSIX:de", "es_ES", Lang::German},
        {"a longer word is not a code", "deutsch:esperanto", "tr_TR", Lang::Turkish},
        {"nothing anywhere: English", "", "", Lang::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(from_locale(interface_locale(c.languages, c.system)), c.want);
    }
    // The chosen entry is handed on whole.
    EXPECT_EQ(interface_locale("fr:es_MX.UTF-8:de", "en"), "es_MX.UTF-8");
}

} // namespace
} // namespace bv::i18n
