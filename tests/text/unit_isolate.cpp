// Texts from outside as direction runs of their own: wrapped in an isolate, with whatever they
// leave open closed inside it.

#include "text/isolate.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::text {
namespace {

// The first strong isolate, the pop of an isolate, and the pop of an embedding or override, as
// UTF-8.
const std::string fsi = "\u2068", pdi = "\u2069", pdf = "\u202C";

// A text that is not empty is put between an FSI and a PDI. Each override or embedding still open
// at its end gets a PDF and each open isolate a PDI, innermost first. A PDI inside the text also
// ends what was opened within its isolate, a PDF stops at the nearest isolate, a PDF that pops
// nothing is kept, and a PDI that pops nothing is removed.
TEST(Isolate, WrapsTheTextAndClosesWhatItLeavesOpen) {
    // 0xFF is never part of UTF-8, and the E2 80 that follows is broken by the "b"; every byte
    // must come out as it went in.
    const std::string not_utf8 = std::string("a\xFF\xE2\x80") + "b";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "Ada", fsi + "Ada" + pdi},
        {"empty stays empty", "", ""},
        {"right-to-left letters", "\u05E9\u05E8\u05D4 (2)", fsi + "\u05E9\u05E8\u05D4 (2)" + pdi},
        {"a right-to-left mark", "\u200Fgnp.exe", fsi + "\u200Fgnp.exe" + pdi},
        {"an open right-to-left override", "\u202Egnp.exe", fsi + "\u202Egnp.exe" + pdf + pdi},
        {"an open left-to-right override", "\u202Dabc", fsi + "\u202Dabc" + pdf + pdi},
        {"open embeddings", "\u202Ba\u202Ab", fsi + "\u202Ba\u202Ab" + pdf + pdf + pdi},
        {"a closed override", "\u202Eabc\u202C", fsi + "\u202Eabc\u202C" + pdi},
        {"an open isolate", "\u2066abc", fsi + "\u2066abc" + pdi + pdi},
        {"an open right-to-left isolate", "\u2067abc", fsi + "\u2067abc" + pdi + pdi},
        {"a closed isolate", "\u2067abc\u2069d", fsi + "\u2067abc\u2069d" + pdi},
        {"an override inside an isolate", "\u2067a\u202Eb",
         fsi + "\u2067a\u202Eb" + pdf + pdi + pdi},
        {"an isolate inside an override", "\u202Ea\u2067b",
         fsi + "\u202Ea\u2067b" + pdi + pdf + pdi},
        {"the isolate's end closes the override opened in it", "\u2067a\u202Eb\u2069c",
         fsi + "\u2067a\u202Eb\u2069c" + pdi},
        {"a PDF does not reach past an isolate", "\u202Ea\u2067b\u202Cc",
         fsi + "\u202Ea\u2067b\u202Cc" + pdi + pdf + pdi},
        {"a PDF that closes nothing stays", "a\u202Cb", fsi + "a\u202Cb" + pdi},
        {"a PDI that closes nothing is dropped", "abc\u2069\u202Edef",
         fsi + "abc\u202Edef" + pdf + pdi},
        {"deeper than a renderer nests", test::repeat("\u202B", 130) + "x",
         fsi + test::repeat("\u202B", 130) + "x" + test::repeat(pdf, 130) + pdi},
        {"a line break ends the run and starts another", "a\u202E\nb\u2067c",
         fsi + "a\u202E" + pdf + pdi + "\n" + fsi + "b\u2067c" + pdi + pdi},
        {"a paragraph separator likewise", "a\u2029b",
         fsi + "a" + pdi + "\u2029" + fsi + "b" + pdi},
        {"bytes that are not UTF-8 stay", not_utf8, fsi + not_utf8 + pdi},
        {"a cut override sequence is no override", "a\xE2\x80", fsi + "a\xE2\x80" + pdi},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isolate(c.text), c.expected) << c.name;
}

// Reading a right-to-left override first gives the text something open around it that a stray
// closer could wrongly pop.
TEST(Isolate, AnIsolatedTextLeavesNothingOpen) {
    // Whatever the text, the runs open after it are exactly those open before it.
    const std::string texts[] = {"\u202Egnp.exe", "\u2066\u2067\u2068", "\u202A\u2069\u202B",
                                 test::repeat("\u2067\u202D", 70)};
    // The third text holds a PDI that pops nothing, and the last one nests 140 runs, 70 isolates
    // with an override inside each.
    for (const auto& t : texts) {
        OpenRuns around;
        around.read(std::string_view("\u202E"));
        const auto before = around.closers();
        around.read(std::string_view(isolate(t)));
        // The closers after the isolated text must be the same as before, so nothing it contains
        // was left open and nothing outside it was closed.
        EXPECT_EQ(around.closers(), before) << t;
    }
}

} // namespace
} // namespace bv::text
