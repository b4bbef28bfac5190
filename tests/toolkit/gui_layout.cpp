// How rows, capped containers and scrollables share out the room they are given, seen on live
// widgets: every line of a wrapped text shows, and nothing breaks that had room on one line.

#include "gui_support.hpp"
#include "toolkit/qt/renderer.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace bv::toolkit::test {
namespace {

// Returns the QLabel whose object name matches the element id, searching all of the host's
// descendants, or null when there is none.
QLabel* label_named(QWidget& host, const std::string& id) {
    return host.findChild<QLabel*>(QString::fromStdString(id));
}

// A label taller than 1.5 line spacings holds at least two lines: with a line spacing of 16 the
// threshold is 24, so one line (16) passes and two lines (32) count as broken.
bool broken(const QLabel* label) {
    return label->height() > 1.5 * label->fontMetrics().lineSpacing();
}

// All of a wrapped text's lines fit in its label.
bool whole(const QLabel* label) {
    // Compares the label's actual height with the height its text needs at its present width.
    return label->height() >= label->heightForWidth(label->width());
}

TEST(Layout, ARowShortOfRoomBreaksItsWidestLabelsFirstAndOnlyAsManyAsItMust) {
    gui_app();
    QWidget host;
    qt::Renderer renderer(&host, [](Payload) {});
    // Words of different lengths give every button a different one-line width and a different
    // longest word.
    const std::vector<std::string> words = {"Aa 1", "Bbbbb 22", "Ccccccccc 333", "Dddddd 4444"};
    constexpr int spacing = 6;
    Row row{.spacing = spacing, .width = Length::fill()};
    for (std::size_t i = 0; i < words.size(); ++i) {
        row.children.push_back(Button{
            .child =
                Element(Text{.content = words[i], .size = 12}).with_id("l" + std::to_string(i)),
            .padding = Padding(6, 10),
            .on_press = Payload(1)});
    }
    renderer.render(Element(std::move(row)), light_theme());
    // At 2000 pixels every button fits on one line, so the size hints measured next are taken
    // unbroken.
    host.resize(2000, 400);
    host.show();
    QApplication::processEvents();

    // What each button asks for on one line, and the least it can do with (its longest word).
    struct Want {
        int one_line, least;
    };
    std::vector<Want> wants;
    for (std::size_t i = 0; i < words.size(); ++i) {
        QLabel* label = label_named(host, "l" + std::to_string(i));
        ASSERT_TRUE(label);
        QWidget* button = label->parentWidget();
        // sizeHint gives the one-line width, and minimumSizeHint gives the width of the longest
        // word.
        wants.push_back({button->sizeHint().width(), button->minimumSizeHint().width()});
        // A button that could not get narrower by breaking would make the shortfall cases
        // meaningless.
        ASSERT_LT(wants.back().least, wants.back().one_line) << words[i];
    }
    std::vector<std::size_t> widest(words.size());
    std::iota(widest.begin(), widest.end(), 0);
    // The indices are ranked by one-line width, widest first, and the stable sort keeps ties in
    // word order.
    std::stable_sort(widest.begin(), widest.end(), [&](std::size_t a, std::size_t b) {
        return wants[a].one_line > wants[b].one_line;
    });
    // The slack is how much width a button gives up by breaking, from its one-line width down to
    // its longest word.
    const auto slack = [&](std::size_t i) { return wants[i].one_line - wants[i].least; };
    // Example: one-line widths of 60, 90, 120 and 100 with spacing 6 give 370 + 3·6 = 388.
    int all_on_one_line = spacing * static_cast<int>(words.size() - 1);
    for (const auto& w : wants)
        all_on_one_line += w.one_line;

    struct Case {
        const char* name;
        int shortfall;
        std::size_t breaking; // how many of the widest must break
    };
    // Half the widest button's slack can be covered by that button alone; its whole slack plus
    // half the next one's needs two buttons to break; the last case checks that the labels join up
    // again.
    const Case cases[] = {
        {"room for all", 0, 0},
        {"short by less than the widest can give", slack(widest[0]) / 2, 1},
        {"short by more than the widest can give", slack(widest[0]) + slack(widest[1]) / 2, 2},
        {"room for all again", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = all_on_one_line - c.shortfall;
        host.resize(width, 400);
        QApplication::processEvents();
        int right = 0;
        // Walking in rank order, exactly the first `c.breaking` labels must be broken, and every
        // label must still show all of its lines.
        for (std::size_t rank = 0; rank < widest.size(); ++rank) {
            const std::size_t i = widest[rank];
            const QLabel* label = label_named(host, "l" + std::to_string(i));
            EXPECT_EQ(broken(label), rank < c.breaking) << words[i];
            EXPECT_TRUE(whole(label)) << words[i];
            const QWidget* button = label->parentWidget();
            // QRect::right is inclusive, so one is added to get the edge as a width.
            right = std::max(right, button->geometry().right() + 1);
        }
        EXPECT_LE(right, width);
    }
}

TEST(Layout, AContainerNarrowerThanItsParentGivesItsTextTheHeightOfTheLinesItShows) {
    gui_app();
    const std::string words =
        "A reply long enough to wrap onto several lines in a narrow box, though it would take "
        "only two lines at the width of the column around it.";
    // A fresh element is made for each case because each tree takes its own copy.
    const auto text = [&] { return Element(Text{.content = words}).with_id("text"); };
    struct Case {
        const char* name;
        Element tree;
    };
    Case cases[] = {
        {"capped in a column",
         Column{.children = {Container{.child = text(), .padding = Padding(4), .max_width = 200},
                             Element(Text{.content = "below"}).with_id("below")},
                .width = Length::fill()}},
        {"fixed in a column",
         Column{.children = {Container{.child = text(), .width = Length::fixed(200)},
                             Element(Text{.content = "below"}).with_id("below")},
                .width = Length::fill()}},
        {"capped as a row of a list",
         VirtualList{.children =
                         std::vector<Element>{Container{.child = text(), .max_width = 200},
                                              Element(Text{.content = "below"}).with_id("below")}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        qt::Renderer renderer(&host, [](Payload) {});
        renderer.render(c.tree, light_theme());
        // At 700 pixels the text would take two lines, so needing more than two at the label's
        // width shows the 200-pixel cap is what wraps it.
        host.resize(700, 500);
        host.show();
        QApplication::processEvents();
        const QLabel* label = label_named(host, "text");
        const QLabel* below = label_named(host, "below");
        ASSERT_TRUE(label && below);
        EXPECT_LE(label->width(), 200);
        EXPECT_GT(label->heightForWidth(label->width()), 2 * label->fontMetrics().lineSpacing());
        EXPECT_TRUE(whole(label));
        // What follows starts below the box's last line.
        EXPECT_LE(label->mapTo(&host, QPoint(0, label->height())).y(),
                  below->mapTo(&host, QPoint(0, 0)).y());
    }
}

// The window around a column of a heading, a scrolling list of lines that fills the room between,
// and a footing.
Element framed_list() {
    std::vector<Element> lines;
    for (int i = 0; i < 30; ++i)
        lines.push_back(Text{.content = "Line " + std::to_string(i)});
    return Column{.children = {Element(Text{.content = "heading"}).with_id("heading"),
                               Element(Scrollable{.child = Column{.children = std::move(lines)}})
                                   .with_id("scroll"),
                               Element(Text{.content = "footing"}).with_id("footing")},
                  .width = Length::fill(),
                  .height = Length::fill()};
}

TEST(Layout, AFillingScrollableTakesTheRoomItIsGivenHoweverLittle) {
    gui_app();
    QWidget host;
    qt::Renderer renderer(&host, [](Payload) {});
    renderer.render(framed_list(), light_theme());
    host.show();
    // A height of 60 is less than the list's content needs, and growing back to 200 checks that
    // the area gives the room back.
    for (const int height : {400, 60, 200}) {
        SCOPED_TRACE(height);
        host.resize(500, height);
        QApplication::processEvents();
        EXPECT_EQ(host.height(), height); // the area does not hold the window open
        const auto* heading = label_named(host, "heading");
        const auto* footing = label_named(host, "footing");
        const auto* scroll = host.findChild<QScrollArea*>("scroll");
        ASSERT_TRUE(heading && footing && scroll);
        // The column has no spacing, so the scroll area gets exactly the remainder: with a
        // 20-pixel heading and a 20-pixel footing, a height of 400 leaves 360.
        EXPECT_EQ(scroll->height(), host.height() - heading->height() - footing->height());
        EXPECT_LE(footing->mapTo(&host, QPoint(0, footing->height())).y(), host.height());
        // At every height the thirty lines overflow, so the area scrolls instead of growing.
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    }
}

TEST(Layout, AShrinkingScrollableIsAsHighAsItsContentUpToItsLimit) {
    gui_app();
    struct Case {
        const char* name;
        std::string text;
        bool scrolls;
    };
    const Case cases[] = {
        {"one line", "Your order ships tomorrow.", false},
        {"three lines", "Your order ships tomorrow.\nTracking follows.\nThanks!", false},
        {"more lines than the limit holds", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj", true},
    };
    // The 110-pixel limit is the container's max_height around the shrinking scrollable.
    constexpr int limit = 110;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        qt::Renderer renderer(&host, [](Payload) {});
        Element text = Text{.content = c.text, .width = Length::fill()};
        text.id = "text";
        // With a shrink height, the area asks for only as much as its content needs.
        Element scroll = Scrollable{.child = std::move(text), .height = Length::shrink()};
        scroll.id = "scroll";
        Column column{.width = Length::fill()};
        column.children.push_back(
            Container{.child = std::move(scroll), .width = Length::fill(), .max_height = limit});
        column.children.push_back(Element(Text{.content = "below"}).with_id("below"));
        renderer.render(std::move(column), light_theme());
        host.resize(500, 400);
        host.show();
        QApplication::processEvents();
        const auto* label = label_named(host, "text");
        const auto* below = label_named(host, "below");
        const auto* area = host.findChild<QScrollArea*>("scroll");
        ASSERT_TRUE(label && below && area);
        // The content height is measured at the viewport's width, which is the width the label
        // wraps at inside the area.
        const int content = label->heightForWidth(area->viewport()->width());
        // One or three lines give an area exactly as high as the text; ten lines need more than
        // 110, so the area stops at 110 and scrolls.
        EXPECT_EQ(area->height(), std::min(content, limit));
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.scrolls);
        // The label "below" starts exactly where the area ends, with no gap and no overlap.
        EXPECT_EQ(below->mapTo(&host, QPoint(0, 0)).y(),
                  area->mapTo(&host, QPoint(0, 0)).y() + area->height());
    }
}

} // namespace
} // namespace bv::toolkit::test
