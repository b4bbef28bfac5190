// One-line texts that are cut with "…" where they do not fit: a long name keeps its row one line
// high, however it is spelt, and its whole text shows in the tooltip; a kept end (a file's size)
// stays in sight.

#include "gui_support.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/widgets.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <string>

namespace bv::toolkit::test {
namespace {

using qt::LabelWidget;

LabelWidget* label_named(QWidget& host, const char* id) {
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
        auto* label = label_named(host, "name");
        auto* time = label_named(host, "time");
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
    auto* label = label_named(host, "chip");
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->width(), 160);
    EXPECT_TRUE(one_line(label));
    const QString shown = label->shown();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("\u2026 \u00B7 2 KB"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("quarterly"))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
}

} // namespace
} // namespace bv::toolkit::test
