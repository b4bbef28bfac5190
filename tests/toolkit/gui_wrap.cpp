// Wrapped texts break at word boundaries and inside a word only where the word alone is wider
// than the line; a break never splits an accented letter, an emoji sequence or a flag. Checked on
// the lines the label draws, at the widths a layout gives it.

#include "gui_support.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/widgets.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <string>

namespace bv::toolkit::test {
namespace {

using qt::LabelWidget;
using qt::WrappedLines;

QString line_text(const QString& text, const std::pair<int, int>& line) {
    return text.mid(line.first, line.second);
}

std::string describe(const QString& text, const WrappedLines& laid) {
    std::string out;
    for (const auto& line : laid.lines)
        out += "[" + line_text(text, line).toStdString() + "]";
    return out;
}

// A label of `content` in a column `width` wide, drawn.
struct ShownLabel {
    QWidget host;
    qt::Renderer renderer{&host, [](Payload) {}};
    LabelWidget* label = nullptr;

    ShownLabel(const std::string& content, int width, float size = 14) {
        gui_app();
        renderer.render(
            Element(Column{
                .children = {Element(Text{.content = content, .size = size}).with_id("text")},
                .width = Length::fill()}),
            light_theme());
        host.resize(width, 400);
        host.show();
        QApplication::processEvents();
        label = host.findChild<LabelWidget*>("text");
    }
};

TEST(Wrap, AWordThatFitsOnTheNextLineIsNotBroken) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"a long German word", "Ihre Rücksendebestätigung für die Bestellung ist angekommen."},
        {"a word at the end", "Die Rücksendung wurde heute abgeschlossen"},
        {"Turkish", "Siparişinizin iade işlemi başarıyla tamamlanmıştır, teşekkür ederiz."},
        {"Spanish", "La devolución de su pedido ha sido confirmada correctamente."},
    };
    for (const Case& c : cases) {
        for (int width : {90, 190, 230, 300}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            ShownLabel shown(c.text, width);
            ASSERT_NE(shown.label, nullptr);
            const QString text = shown.label->text();
            const WrappedLines laid = shown.label->lines();
            ASSERT_FALSE(laid.lines.empty());
            EXPECT_LE(laid.width, shown.label->contentsRect().width()) << describe(text, laid);
            const QFontMetricsF metrics(shown.label->font());
            // Every line after the first starts a word, unless the word it continues is wider
            // than the line by itself.
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
            for (std::size_t i = 1; i < laid.lines.size(); ++i) {
                const int start = laid.lines[i].first;
                breaks.setPosition(start);
                if (breaks.isAtBoundary()) continue;
                const int from = static_cast<int>(breaks.toPreviousBoundary());
                breaks.setPosition(start);
                const int to = static_cast<int>(breaks.toNextBoundary());
                const QString word = text.mid(from, to - from).trimmed();
                EXPECT_GT(metrics.horizontalAdvance(word), shown.label->contentsRect().width())
                    << "broke " << word.toStdString() << ": " << describe(text, laid);
            }
            // The label is as high as the lines it draws.
            EXPECT_GE(shown.label->height(), static_cast<int>(laid.height)) << describe(text, laid);
        }
    }
}

TEST(Wrap, AWordWiderThanTheLineIsCutToTheLine) {
    const std::string link = "https://shop.example.com/orders/48-1173/tracking?session="
                             "7f3a9c1e5b2d4f60a8e7c3b1d9f2a6e4c8b0d1e3f5a7c9b2d4f6e8a0c2e4f6";
    ShownLabel shown("Tracking: " + link + " and then nothing.", 220);
    ASSERT_NE(shown.label, nullptr);
    const QString text = shown.label->text();
    const WrappedLines laid = shown.label->lines();
    EXPECT_GE(laid.lines.size(), 3u) << describe(text, laid);
    EXPECT_LE(laid.width, shown.label->contentsRect().width()) << describe(text, laid);
    // The label asks for no more than its column gives it, whatever the link's length.
    EXPECT_LE(shown.label->width(), 220);
    EXPECT_LE(shown.label->minimumSizeHint().width(), 220);
    // The words around it stay whole.
    EXPECT_TRUE(line_text(text, laid.lines.front()).startsWith(QStringLiteral("Tracking: ")))
        << describe(text, laid);
    EXPECT_TRUE(line_text(text, laid.lines.back()).endsWith(QStringLiteral("nothing.")))
        << describe(text, laid);
}

// Forced to break inside a long run, a line still ends only between two things drawn apart.
TEST(Wrap, ABreakInsideAWordKeepsCharactersWhole) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string germany = "\U0001F1E9\U0001F1EA", france = "\U0001F1EB\U0001F1F7";
    auto repeat = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"combining accents", repeat("e\u0301o\u0308\u0304", 30)},
        {"emoji families", repeat(family, 20)},
        {"skin tones", repeat("\U0001F44D\U0001F3FD", 20)},
        {"variation selectors", repeat("\u2764\uFE0F", 30)},
        {"flags", repeat(germany + france, 12)},
        {"Thai", repeat("\u0E2A\u0E27\u0E31\u0E2A", 20)},
        {"Hindi", repeat("\u0928\u092E\u0938\u094D\u0924\u0947", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownLabel shown(c.text, 90);
        ASSERT_NE(shown.label, nullptr);
        const QString text = shown.label->text();
        const WrappedLines laid = shown.label->lines();
        EXPECT_GE(laid.lines.size(), 2u) << describe(text, laid);
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
        for (const auto& [start, length] : laid.lines) {
            clusters.setPosition(start);
            EXPECT_TRUE(clusters.isAtBoundary()) << start << " in " << describe(text, laid);
        }
    }
}

// A wrapped text's room in a row: its longest word, unless that word is wider than ten ems, so a
// link in a narrow row breaks instead of pushing the row wider.
TEST(Wrap, TheLeastWidthIsTheLongestWordUpToTenEms) {
    gui_app();
    struct Case {
        const char* name;
        std::string text;
        QString longest;
    };
    const Case cases[] = {
        {"short words", "Wait a moment", QStringLiteral("moment")},
        {"a long command", "Zur\u00FCckstellen", QString::fromUtf8("Zur\u00FCckstellen")},
        {"one long word", "The parcel " + std::string(80, 'x'), QString(80, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownLabel shown(c.text, 600);
        ASSERT_NE(shown.label, nullptr);
        const QFontMetricsF metrics(shown.label->font());
        const qreal word = metrics.horizontalAdvance(c.longest);
        const qreal cap = qt::unbroken_word_ems * 14.0;
        EXPECT_NEAR(shown.label->minimumSizeHint().width(), std::ceil(std::min(word, cap)), 1.0);
    }
}

} // namespace
} // namespace bv::toolkit::test
