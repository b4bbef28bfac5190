// The control characters that never reach the notification server.

#include "notify/control_free.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::notify {
namespace {

// Each case pairs raw text with what without_controls must return: C0 controls and DEL are
// removed, while tab, CR, LF and every byte of multi-byte UTF-8, including C1 code points such as
// U+0085, pass through unchanged.
TEST(WithoutControls, DropsC0ControlsButTabAndLineEndsAndDel) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string text;
        std::string sent;
    };
    // The NUL case is built with the s suffix so the bytes after the NUL stay in the std::string;
    // a plain char pointer would end the text at the NUL.
    const Case cases[] = {
        {"plain", "Is the order on its way?", "Is the order on its way?"},
        {"escape sequence", "A\x1B[2Jnn", "A[2Jnn"},
        {"bell and backspace", "ping\x07 back\x08\x08", "ping back"},
        {"a NUL does not cut", "before\0after"s, "beforeafter"},
        {"DEL", "de\x7Fl", "del"},
        {"every other C0", "\x01\x02\x03\x04\x05\x06\x0B\x0C\x0E\x0F\x10\x1F|", "|"},
        {"tab and line ends stay", "a\tb\r\nc", "a\tb\r\nc"},
        {"non-ASCII stays whole", "Grüße \u2068\u202Egnp.exe\u2069 \u00B7",
         "Grüße \u2068\u202Egnp.exe\u2069 \u00B7"},
        {"C1 controls are not C0", "x\u0085y", "x\u0085y"},
    };
    // The case name is streamed into each failure so the message shows which row broke.
    for (const auto& c : cases)
        EXPECT_EQ(without_controls(c.text), c.sent) << c.name;
}

} // namespace
} // namespace bv::notify
