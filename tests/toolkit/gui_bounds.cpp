// Texts from outside reach Qt bounded: a one-line label is given at most a window's worth of a
// huge text, cut on a character boundary.

#include "gui_support.hpp"
#include "toolkit/qt/renderer.hpp"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>

namespace bv::toolkit::test {
namespace {

TEST(Bounds, AOneLineLabelGetsAtMostItsLimitOfAHugeTextCutOnACharacterBoundary) {
    gui_app();
    QWidget host;
    host.resize(300, 200);
    // The callback ignores every payload; only what the label shows is checked.
    qt::Renderer renderer(&host, [](Payload) {});
    struct Case {
        const char* name;
        std::string text;
        bool cut;
    };
    std::string accented;
    // 2.5 million two-byte characters, 5 MB in all.
    for (std::size_t i = 0; i < 2'500'000; ++i)
        accented += "\xC3\xA9"; // é, two bytes
    // The leading "x" moves every character by one byte, so the two 5 MB cases put the byte limit
    // at the two possible places within a two-byte character.
    const Case cases[] = {
        {"a 5 MB name, the limit between two characters", accented, true},
        {"a 5 MB name, the limit inside a character", "x" + accented, true},
        {"a short name", "Ada Lovelace", false},
        {"exactly the limit", std::string(qt::one_line_limit, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.render(Element(Text{.content = c.text, .wrap = false}).with_id("name"),
                        light_theme());
        host.show();
        QApplication::processEvents();
        auto* label = host.findChild<QLabel*>("name");
        ASSERT_NE(label, nullptr);
        const QString shown = label->text();
        // A replacement character would mean the cut split a UTF-8 sequence and the label's text
        // conversion replaced its bytes.
        EXPECT_FALSE(shown.contains(QChar(0xFFFD))); // no character split
        if (!c.cut) {
            EXPECT_EQ(shown.toStdString(), c.text);
            continue;
        }
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.back(), QChar(0x2026));
        // The "…" is removed before measuring, so only the kept part of the text is counted
        // against the limit.
        const std::string utf8 = shown.chopped(1).toStdString();
        EXPECT_LE(utf8.size(), qt::one_line_limit);
        // A cut on a boundary drops at most three bytes of a character that is at most four bytes
        // long, so the kept bytes lie between the limit minus 3 and the limit.
        EXPECT_GE(utf8.size(), qt::one_line_limit - 3);
        // The kept part must be the text's own start, not a changed copy of it.
        EXPECT_TRUE(c.text.starts_with(utf8));
    }
}

} // namespace
} // namespace bv::toolkit::test
