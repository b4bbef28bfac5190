// One-line texts that are cut with "…" where they do not fit: a long name keeps its row one line
// high, however it is spelt, and its whole text shows in the tooltip; a kept end (a file's size)
// stays in sight.

#include "gui_support.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/widgets.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QTextLayout>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace bv::toolkit::test {
namespace {

using qt::LabelWidget;

LabelWidget* label_widget_named(QWidget& host, const char* id) {
    return host.findChild<LabelWidget*>(id);
}

bool one_line(const LabelWidget* label) {
    return label->height() < 1.5 * label->fontMetrics().lineSpacing();
}

TEST(Elide, ALongNameStaysOnOneLineAndShowsWholeInTheTooltip) {
    gui_app();
    struct Case {
        const char* name;
        std::string text;
        bool cut;
    };
    const Case cases[] = {
        {"short", "Ada Lovelace", false},
        {"one long word", std::string(120, 'W'), true},
        {"many words", "Grace Brewster Murray Hopper, Rear Admiral, United States Navy", true},
    };
    int row_height = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        qt::Renderer renderer(&host, [](Payload) {});
        Text name{.content = c.text, .size = 14, .width = Length::fill(), .elide = true};
        Row line{.children = {Element(std::move(name)).with_id("name"),
                              Element(Text{.content = "12:04", .size = 11}).with_id("time")},
                 .spacing = 8,
                 .width = Length::fill()};
        renderer.render(Element(Button{.child = std::move(line),
                                       .padding = Padding(10, 12),
                                       .width = Length::fill(),
                                       .on_press = Payload(1)})
                            .with_id("row"),
                        light_theme());
        host.resize(260, 200);
        host.show();
        QApplication::processEvents();
        auto* label = label_widget_named(host, "name");
        auto* time = label_widget_named(host, "time");
        auto* row = host.findChild<QAbstractButton*>("row");
        ASSERT_TRUE(label && time && row);

        EXPECT_TRUE(one_line(label)) << label->height();
        if (row_height < 0) row_height = row->height();
        EXPECT_EQ(row->height(), row_height);
        // The time beside it keeps its place inside the row.
        EXPECT_LE(time->mapTo(row, QPoint(time->width(), 0)).x(), row->width());
        EXPECT_EQ(label->text().toStdString(), c.text);
        EXPECT_EQ(label->shown().endsWith(QChar(0x2026)), c.cut) << label->shown().toStdString();

        // The pointer on the cut name, over the row that takes the pointer's events.
        QToolTip::hideText();
        const QPoint at = label->mapTo(row, QPoint(4, label->height() / 2));
        QHelpEvent help(QEvent::ToolTip, at, row->mapToGlobal(at));
        QApplication::sendEvent(row, &help);
        if (c.cut) {
            EXPECT_EQ(QToolTip::text(), QString::fromStdString(c.text));
        } else {
            EXPECT_TRUE(QToolTip::text().isEmpty() || !QToolTip::isVisible());
        }
        QToolTip::hideText();
    }
}

TEST(Elide, ACutFileNameKeepsItsSizeInSight) {
    gui_app();
    const std::string end = " \u00B7 2 KB";
    QWidget host;
    qt::Renderer renderer(&host, [](Payload) {});
    Text chip{.content = "quarterly-report-of-the-northern-warehouses-2024.pdf" + end,
              .size = 12,
              .elide = true,
              .kept_end = end.size()};
    renderer.render(
        Element(Container{.child = Element(std::move(chip)).with_id("chip"), .max_width = 160}),
        light_theme());
    host.resize(400, 100);
    host.show();
    QApplication::processEvents();
    auto* label = label_widget_named(host, "chip");
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->width(), 160);
    EXPECT_TRUE(one_line(label));
    const QString shown = label->shown();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("\u2026 \u00B7 2 KB"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("quarterly"))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
}

// Where each character of the label's text as shown is drawn: the x of the cursor before it, laid
// out as the label draws it (one left-to-right line in its font).
struct Drawn {
    QString text;
    std::unique_ptr<QTextLayout> layout;
    qreal x(qsizetype at) const { return layout->lineAt(0).cursorToX(static_cast<int>(at)); }
    qreal end() const { return layout->lineAt(0).naturalTextWidth(); }
};

Drawn drawn(const QString& text, const QFont& font) {
    Drawn d{text, std::make_unique<QTextLayout>(text, font)};
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    d.layout->setTextOption(option);
    d.layout->beginLayout();
    d.layout->createLine();
    d.layout->endLayout();
    return d;
}

// A file name whose override would read "gnp.exe" as "exe.png", isolated as the views give it:
// the size label keeps the place it has beside a plain name, the isolate's marks take no room, and
// when the name is cut the override reaches neither the "…" nor the size (Qt's elision keeps the
// closers of the part it cuts away).
TEST(Elide, AnOverrideInAnIsolatedFileNameLeavesItsSizeInPlace) {
    gui_app();
    const std::string size = " \u00B7 2 KB";
    struct Case {
        const char* name;
        std::string file;
        int width;
    };
    const Case cases[] = {
        {"whole", "\u2068\u202Egnp.exe\u202C\u2069", 400},
        {"cut", "\u2068\u202E" + std::string(60, 'g') + "np.exe\u202C\u2069", 160},
    };
    QWidget host;
    qt::Renderer renderer(&host, [](Payload) {});
    Column chips{.spacing = 4};
    chips.children.push_back(Element(Text{.content = "\u2068gnp.exe\u2069" + size,
                                          .size = 12,
                                          .elide = true,
                                          .kept_end = size.size()})
                                 .with_id("plain"));
    for (const auto& c : cases) {
        chips.children.push_back(Element(Container{.child = Element(Text{.content = c.file + size,
                                                                         .size = 12,
                                                                         .elide = true,
                                                                         .kept_end = size.size()})
                                                                .with_id(c.name),
                                                   .max_width = static_cast<float>(c.width)}));
    }
    renderer.render(Element(std::move(chips)), light_theme());
    host.resize(420, 120);
    host.show();
    QApplication::processEvents();
    auto* plain = label_widget_named(host, "plain");
    ASSERT_NE(plain, nullptr);
    const auto reference = drawn(plain->shown(), plain->font());
    const qreal plain_two = reference.x(reference.text.indexOf(u'2'));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* label = label_widget_named(host, c.name);
        ASSERT_NE(label, nullptr);
        const auto seen = drawn(label->shown(), label->font());
        const auto two = seen.text.lastIndexOf(u'2');
        ASSERT_GT(two, 0) << seen.text.toStdString();
        // The size is drawn last, left to right, at the line's end.
        const QString tail = QStringLiteral("2 KB");
        const qreal tail_width = QFontMetricsF(label->font()).horizontalAdvance(tail);
        EXPECT_NEAR(seen.x(two), seen.end() - tail_width, 1.0) << seen.text.toStdString();
        EXPECT_NEAR(seen.x(seen.text.size()), seen.end(), 1.0);
        for (qsizetype i = 0; i < two; ++i)
            EXPECT_LE(seen.x(i), seen.x(two) + 0.5) << "character " << i << " right of the size";
        if (std::string(c.name) == "whole") {
            EXPECT_EQ(seen.text, QString::fromStdString(c.file + size));
            EXPECT_NEAR(seen.x(two), plain_two, 1.0) << "the size beside a plain name";
        } else {
            EXPECT_TRUE(seen.text.endsWith(QString::fromUtf8("\u2026\u202C\u2069" + size)))
                << seen.text.toStdString();
        }
    }

    // Without the isolate, the same override carries the size along: so the measure above can
    // tell the two apart.
    const auto open = drawn(QString::fromUtf8("\u202Egnp.exe" + size), plain->font());
    EXPECT_LT(open.x(open.text.indexOf(u'2')), plain_two - 20);

    std::filesystem::create_directories(BV_SCREENSHOT_DIR);
    host.grab().save(QStringLiteral(BV_SCREENSHOT_DIR "/isolated-file-names.png"));
}

} // namespace
} // namespace bv::toolkit::test
