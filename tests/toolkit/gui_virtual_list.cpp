// Virtual lists against live widgets: only rows near the view have widgets, and the scroll
// position, the bottom anchoring and the keyboard focus survive rebuilds and scrolling.

#include "gui_support.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/virtual_list.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bv::toolkit::test {
namespace {

struct ListItem {
    std::string key;
    std::string text;
    int lines = 1; // a row of several lines stands for a preview or a long message
};

Element item_view(const ListItem& item) {
    std::string text = item.text;
    for (int i = 1; i < item.lines; ++i)
        text += "\nmore";
    return Element(Container{.child = Element(Text{.content = text}).with_id("text-" + item.key),
                             .padding = Padding(6, 10),
                             .width = Length::fill()})
        .with_id("row-" + item.key);
}

std::uint64_t digest(const ListItem& item) {
    return std::hash<std::string>{}(item.key + "\x1f" + item.text + "\x1f" +
                                    std::to_string(item.lines));
}

// What a list reports about the rows in view.
struct Shown {
    std::string first, last;
    friend bool operator==(const Shown&, const Shown&) = default;
};

struct List {
    std::vector<ListItem> items;
    bool anchor_bottom = false;
    bool report = false; // the list sends Shown as the rows in view change
    int builds = 0;

    Element view() {
        std::vector<Element> rows;
        rows.reserve(items.size());
        for (const ListItem& item : items) {
            rows.push_back(lazy(
                               digest(item),
                               [this](const ListItem& i) {
                                   ++builds;
                                   return item_view(i);
                               },
                               item)
                               .with_key(item.key));
        }
        VirtualList list{.children = std::move(rows),
                         .spacing = 2,
                         .estimated_height = 30,
                         .anchor_bottom = anchor_bottom};
        if (report) {
            list.on_shown = [](const std::string& first, const std::string& last) {
                return Payload(Shown{first, last});
            };
        }
        return Element(std::move(list)).with_id("list");
    }
};

std::vector<ListItem> items(int n, int from = 0) {
    std::vector<ListItem> out;
    for (int i = from; i < from + n; ++i)
        out.push_back({"m" + std::to_string(i), "Message " + std::to_string(i)});
    return out;
}

// A renderer drawing into a shown window of a fixed size.
struct Screen {
    bool app = (gui_app(), true);
    QWidget host;
    std::vector<Payload> sent; // what the widgets sent, in order
    qt::Renderer renderer{&host, [this](Payload message) { sent.push_back(std::move(message)); }};
    List list;

    Screen() { host.resize(360, 400); }
    void render() {
        renderer.render(list.view(), light_theme());
        if (!host.isVisible()) host.show();
        QApplication::processEvents();
    }
    qt::VirtualListWidget* widget() const { return host.findChild<qt::VirtualListWidget*>("list"); }
    QScrollBar* bar() const { return widget()->verticalScrollBar(); }
    QWidget* row(const std::string& key) const {
        return host.findChild<QWidget*>(QString::fromStdString("row-" + key));
    }
    // Where the row's top is, relative to the top of the view; none when it has no widgets.
    std::optional<int> top_of(const std::string& key) const {
        QWidget* r = row(key);
        if (!r) return std::nullopt;
        return r->mapTo(widget()->viewport(), QPoint(0, 0)).y();
    }
    bool in_view(const std::string& key) const {
        auto top = top_of(key);
        QWidget* r = row(key);
        return top && *top + r->height() > 0 && *top < widget()->viewport()->height();
    }
};

TEST(VirtualList, BuildsOnlyTheRowsNearTheViewAndFollowsTheScrolling) {
    Screen screen;
    screen.list.items = items(1000);
    screen.render();
    auto* list = screen.widget();
    ASSERT_NE(list, nullptr);
    // A screen of rows and a margin, not a thousand.
    EXPECT_GT(list->built(), 5u);
    EXPECT_LT(list->built(), 60u);
    EXPECT_EQ(screen.list.builds, static_cast<int>(list->built()));
    EXPECT_TRUE(screen.in_view("m0"));
    EXPECT_EQ(screen.top_of("m0"), 0);
    // Rows stack with the spacing between them.
    ASSERT_TRUE(screen.row("m1"));
    EXPECT_EQ(*screen.top_of("m1"), screen.row("m0")->height() + 2);
    EXPECT_EQ(screen.row("m999"), nullptr);
    EXPECT_GT(screen.bar()->maximum(), 1000 * 20);

    // Scrolled to the middle: the rows there get widgets, the first ones lose theirs.
    screen.bar()->setValue(screen.bar()->maximum() / 2);
    QApplication::processEvents();
    EXPECT_EQ(screen.row("m0"), nullptr);
    EXPECT_LT(list->built(), 60u);
    int shown = 0;
    for (int i = 300; i < 700; ++i)
        shown += screen.in_view("m" + std::to_string(i));
    EXPECT_GT(shown, 5);

    // At the very end, the last row's bottom meets the view's bottom.
    screen.bar()->setValue(screen.bar()->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(screen.row("m999"));
    EXPECT_EQ(*screen.top_of("m999") + screen.row("m999")->height(), list->viewport()->height());
}

// The keys of the first and last row now in view, as the widgets stand.
Shown rows_in_view(const Screen& screen, int count) {
    Shown shown;
    for (int i = 0; i < count; ++i) {
        const std::string key = "m" + std::to_string(i);
        if (!screen.in_view(key)) continue;
        if (shown.first.empty()) shown.first = key;
        shown.last = key;
    }
    return shown;
}

TEST(VirtualList, ReportsTheRowsInViewWhenTheyChangeAndOnlyThen) {
    Screen screen;
    screen.list.items = items(1000);
    screen.list.report = true;
    screen.render();
    const auto reported = [&] {
        std::vector<Shown> out;
        for (const auto& p : screen.sent)
            if (const auto* s = p.get<Shown>()) out.push_back(*s);
        return out;
    };
    const Shown opening = rows_in_view(screen, 1000);
    ASSERT_EQ(opening.first, "m0");
    // The window may have been laid out more than once on showing: the last report counts.
    ASSERT_FALSE(reported().empty());
    EXPECT_EQ(reported().back(), opening);

    // A rebuild that leaves the same rows in view says nothing again: the application's answer
    // to a report must not bring another.
    const auto before = reported().size();
    screen.render();
    screen.render();
    EXPECT_EQ(reported().size(), before);

    // Scrolled by the bar, and again to a place in between rows: each time the rows in view.
    for (int by : {3000, 17, 5000}) {
        SCOPED_TRACE(by);
        screen.bar()->setValue(screen.bar()->value() + by);
        QApplication::processEvents();
        const Shown now = rows_in_view(screen, 1000);
        ASSERT_FALSE(now.first.empty());
        ASSERT_FALSE(reported().empty());
        EXPECT_EQ(reported().back(), now);
    }
}

TEST(VirtualList, ARebuildKeepsTheRowsInViewWhereTheyAreWhateverChangesAroundThem) {
    Screen screen;
    screen.list.items = items(400);
    screen.render();
    screen.bar()->setValue(3000);
    QApplication::processEvents();
    // The first row whose top is in view is the one the agent reads.
    std::string reading;
    for (int i = 0; i < 400 && reading.empty(); ++i) {
        const std::string key = "m" + std::to_string(i);
        if (auto top = screen.top_of(key); top && *top >= 0) reading = key;
    }
    ASSERT_FALSE(reading.empty());
    const int top = *screen.top_of(reading);
    QWidget* widget = screen.row(reading);

    struct Case {
        const char* name;
        std::function<void(std::vector<ListItem>&)> change;
    };
    const Case cases[] = {
        {"nothing changes (a keystroke elsewhere, a tick)", [](auto&) {}},
        {"a row just above the view grows (a preview arrives)",
         [&](auto& v) {
             for (auto& item : v)
                 if (item.key == reading) (&item)[-1].lines = 6;
         }},
        {"rows arrive at the top",
         [](auto& v) {
             v.insert(v.begin(), {{"new1", "New"}, {"new2", "New"}});
         }},
        {"a row far above leaves", [](auto& v) { v.erase(v.begin() + 3); }},
        {"rows arrive at the end",
         [](auto& v) {
             v.push_back({"end", "End"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(screen.list.items);
        screen.render();
        EXPECT_EQ(screen.top_of(reading), top);
        EXPECT_EQ(screen.row(reading), widget); // kept, not made again
    }
}

TEST(VirtualList, AtItsVeryTopItShowsRowsArrivingAboveButScrolledDownTheRowInViewStays) {
    struct Case {
        const char* name;
        bool anchor_bottom;
        int scroll; // from the top; -1: from the end
        std::function<void(std::vector<ListItem>&)> change;
        bool stays_at_top; // else the first row in view keeps its place
    };
    // Taller than the estimate, so that its measured height moves the rows below it.
    const ListItem arriving{"new", "New conversation", 3};
    auto insert_first = [&](std::vector<ListItem>& v) { v.insert(v.begin(), arriving); };
    auto move_to_first = [](std::vector<ListItem>& v) {
        std::rotate(v.begin(), v.begin() + 7, v.begin() + 8);
    };
    const Case cases[] = {
        {"at the top, a row arrives first", false, 0, insert_first, true},
        {"at the top, a row moves to the first place", false, 0, move_to_first, true},
        {"scrolled down a little, a row arrives first", false, 10, insert_first, false},
        {"scrolled far down, a row moves to the first place", false, 900, move_to_first, false},
        // A thread scrolled back to its oldest message: older ones arriving do not move it.
        {"anchored to the bottom and at its top, a row arrives first", true, 0, insert_first,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen.list.anchor_bottom = c.anchor_bottom;
        screen.list.items = items(200);
        screen.render();
        screen.bar()->setValue(c.scroll);
        QApplication::processEvents();
        // Rows measured as they come into view may shift it a little, never back to the top.
        ASSERT_EQ(screen.bar()->value() == 0, c.scroll == 0);
        std::string reading;
        for (int i = 0; i < 200 && reading.empty(); ++i) {
            const std::string key = "m" + std::to_string(i);
            if (auto top = screen.top_of(key); top && *top >= 0) reading = key;
        }
        ASSERT_FALSE(reading.empty());
        const int top = *screen.top_of(reading);

        c.change(screen.list.items);
        screen.render();
        ASSERT_FALSE(screen.list.items.empty());
        const std::string first = screen.list.items.front().key;
        if (c.stays_at_top) {
            EXPECT_EQ(screen.bar()->value(), 0);
            ASSERT_TRUE(screen.row(first));
            EXPECT_EQ(screen.top_of(first), 0);
            EXPECT_LE(*screen.top_of(first) + screen.row(first)->height(),
                      screen.widget()->viewport()->height());
        } else {
            EXPECT_EQ(screen.top_of(reading), top);
            EXPECT_FALSE(screen.in_view(first));
        }
    }
}

TEST(VirtualList, AnchoredToTheBottomItOpensOnTheLastRowAndFollowsNewRowsOnlyAtTheEnd) {
    Screen screen;
    screen.list.anchor_bottom = true;
    screen.list.items = items(1000);
    screen.render();
    auto* list = screen.widget();
    auto bottom_of = [&](const std::string& key) {
        return *screen.top_of(key) + screen.row(key)->height();
    };
    ASSERT_TRUE(screen.row("m999"));
    EXPECT_EQ(bottom_of("m999"), list->viewport()->height()); // opens on the newest
    EXPECT_EQ(screen.row("m0"), nullptr);
    EXPECT_LT(list->built(), 60u);

    // A message arrives, a long one: the view follows it.
    screen.list.items.push_back({"m1000", "Message 1000", 4});
    screen.render();
    ASSERT_TRUE(screen.row("m1000"));
    EXPECT_EQ(bottom_of("m1000"), list->viewport()->height());
    EXPECT_EQ(screen.bar()->value(), screen.bar()->maximum());

    // Scrolled up to read: new messages do not move the view.
    screen.bar()->setValue(screen.bar()->maximum() - 900);
    QApplication::processEvents();
    std::string reading;
    for (int i = 900; i <= 1000 && reading.empty(); ++i) {
        const std::string key = "m" + std::to_string(i);
        if (auto top = screen.top_of(key); top && *top >= 0) reading = key;
    }
    ASSERT_FALSE(reading.empty());
    const int top = *screen.top_of(reading);
    screen.list.items.push_back({"m1001", "Message 1001"});
    screen.render();
    EXPECT_EQ(screen.top_of(reading), top);
    EXPECT_EQ(screen.row("m1001"), nullptr);

    // Back at the end, it follows again.
    screen.bar()->setValue(screen.bar()->maximum());
    QApplication::processEvents();
    screen.list.items.push_back({"m1002", "Message 1002"});
    screen.render();
    ASSERT_TRUE(screen.row("m1002"));
    EXPECT_EQ(bottom_of("m1002"), list->viewport()->height());
}

TEST(VirtualList, OnlyNewAndChangedRowsAreBuiltOnARebuild) {
    Screen screen;
    screen.list.items = items(1000);
    screen.render();
    const int first = screen.list.builds;
    screen.render(); // nothing changed
    EXPECT_EQ(screen.list.builds, first);
    screen.list.items[2].text = "Edited";
    screen.list.items[800].text = "Edited far away";
    screen.render();
    EXPECT_EQ(screen.list.builds, first + 1); // the far row is built only when it comes near
    auto* label = screen.host.findChild<QLabel*>("text-m2");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Edited");
}

TEST(VirtualList, ARowHoldingTheKeyboardFocusKeepsItThroughScrollingAndRebuilds) {
    gui_app();
    QWidget host;
    host.resize(360, 400);
    qt::Renderer renderer(&host, [](Payload) {});
    std::string note = "draft";
    auto view = [&] {
        std::vector<Element> rows;
        for (int i = 0; i < 500; ++i) {
            const std::string key = "r" + std::to_string(i);
            rows.push_back(
                i == 3 ? Element(
                             TextInput{.value = note,
                                       .on_input = [](const std::string& s) { return Payload(s); }})
                             .with_id("note")
                             .with_key(key)
                       : Element(Text{.content = "Row " + std::to_string(i)}).with_key(key));
        }
        return Element(VirtualList{.children = std::move(rows), .estimated_height = 20})
            .with_id("list");
    };
    renderer.render(view(), light_theme());
    host.show();
    QApplication::processEvents();
    auto* input = host.findChild<QLineEdit*>("note");
    ASSERT_NE(input, nullptr);
    host.activateWindow();
    input->setFocus();
    ASSERT_TRUE(input->hasFocus());

    auto* list = host.findChild<qt::VirtualListWidget*>("list");
    ASSERT_NE(list, nullptr);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    note = "draft, edited";
    renderer.render(view(), light_theme());
    QApplication::processEvents();
    EXPECT_LT(list->built(), 100u);
    EXPECT_EQ(host.findChild<QLineEdit*>("note"), input);
    EXPECT_TRUE(input->hasFocus());
    EXPECT_EQ(input->text(), "draft, edited");
    EXPECT_FALSE(input->geometry().intersects(list->viewport()->rect())); // out of view

    // Back in view, it is where it belongs.
    list->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_TRUE(input->hasFocus());
    EXPECT_TRUE(input->geometry().intersects(list->viewport()->rect()));
}

TEST(VirtualList, FocusMovingIntoARowOutOfViewBringsItIntoView) {
    gui_app();
    QWidget host;
    host.resize(360, 300);
    qt::Renderer renderer(&host, [](Payload) {});
    std::vector<Element> rows;
    for (int i = 0; i < 200; ++i) {
        const std::string key = "r" + std::to_string(i);
        rows.push_back(Element(Button{.child = Text{.content = "Row " + std::to_string(i)},
                                      .width = Length::fill(),
                                      .on_press = Payload(i)})
                           .with_id("button-" + key)
                           .with_key(key));
    }
    renderer.render(Element(VirtualList{.children = std::move(rows)}).with_id("list"),
                    light_theme());
    host.show();
    host.activateWindow();
    QApplication::processEvents();
    auto* list = host.findChild<qt::VirtualListWidget*>("list");
    ASSERT_NE(list, nullptr);
    // A row built ahead, below the view: the first one whose bottom lies beyond it.
    QWidget* below = nullptr;
    for (int i = 0; i < 200 && !below; ++i) {
        auto* b = host.findChild<QWidget*>(QString("button-r%1").arg(i));
        if (b &&
            b->mapTo(list->viewport(), QPoint(0, b->height())).y() > list->viewport()->height()) {
            below = b;
        }
    }
    ASSERT_NE(below, nullptr);
    below->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(below->hasFocus());
    const QRect area(below->mapTo(list->viewport(), QPoint(0, 0)), below->size());
    EXPECT_TRUE(list->viewport()->rect().contains(area));
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
}

TEST(VirtualList, TabVisitsTheRowsInTheirOrderThoughTheyAreBuiltAsTheListScrolls) {
    gui_app();
    QWidget host;
    host.resize(360, 300);
    qt::Renderer renderer(&host, [](Payload) {});
    constexpr int count = 60;
    std::vector<Element> rows;
    for (int i = 0; i < count; ++i) {
        const std::string key = "r" + std::to_string(i);
        rows.push_back(Element(Button{.child = Text{.content = "Row " + std::to_string(i)},
                                      .width = Length::fill(),
                                      .on_press = Payload(i)})
                           .with_id(key)
                           .with_key(key));
    }
    Column column{.width = Length::fill(), .height = Length::fill()};
    column.children.push_back(
        Element(Button{.child = Text{.content = "Before"}, .on_press = Payload(-1)})
            .with_id("before"));
    column.children.push_back(Element(VirtualList{.children = std::move(rows)}).with_id("list"));
    column.children.push_back(
        Element(Button{.child = Text{.content = "After"}, .on_press = Payload(-2)})
            .with_id("after"));
    renderer.render(Element(std::move(column)), light_theme());
    host.show();
    host.activateWindow();
    QApplication::processEvents();
    auto* list = host.findChild<qt::VirtualListWidget*>("list");
    ASSERT_NE(list, nullptr);
    ASSERT_LT(list->built(), static_cast<std::size_t>(count)); // the rest are built by scrolling

    // The order on screen: the button above, the list itself where it takes the focus (to
    // scroll by keys), its rows from the first, the button below.
    std::vector<std::string> order = {"before"};
    if (list->focusPolicy() & Qt::TabFocus) order.push_back("list");
    for (int i = 0; i < count; ++i)
        order.push_back("r" + std::to_string(i));
    order.push_back("after");

    host.findChild<QWidget*>("before")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "before");
    for (std::size_t i = 1; i < order.size(); ++i)
        ASSERT_EQ(tab(true), order[i]) << "forward from " << order[i - 1];
    for (std::size_t i = order.size() - 1; i > 0; --i)
        ASSERT_EQ(tab(false), order[i - 1]) << "backward from " << order[i];
}

} // namespace
} // namespace bv::toolkit::test
