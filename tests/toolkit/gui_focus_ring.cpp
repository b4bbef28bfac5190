// Scroll areas and virtual lists are reached by Tab and scrolled by the arrow and page keys: they
// show where the keyboard focus is with a ring, as buttons do, and only when it came from the
// keyboard.

#include "gui_support.hpp"
#include "toolkit/qt/convert.hpp"
#include "toolkit/qt/renderer.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bv::toolkit::test {
namespace {

// The red, green and blue of a pixel, each scaled from 0–255 to 0–1, and fully opaque.
Color color_of(QRgb rgb) {
    return {qRed(rgb) / 255.0f, qGreen(rgb) / 255.0f, qBlue(rgb) / 255.0f, 1};
}

// Sixty lines are taller than the 240-pixel host, so there is always something to scroll.
Element long_content() {
    std::vector<Element> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back(Text{.content = "Line " + std::to_string(i)});
    return Column{.children = std::move(lines), .spacing = 4, .padding = Padding(0, 24)};
}

Element scrollable() {
    return Scrollable{.child = long_content()};
}

// Each row gets its own key, its index as a text.
Element virtual_list() {
    std::vector<Element> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back(
            Element(Text{.content = "Row " + std::to_string(i)}).with_key(std::to_string(i)));
    return VirtualList{.children = std::move(rows), .spacing = 4, .padding = Padding(0, 24)};
}

// The strongest contrast between the two pictures along the area's left edge, halfway down.
float edge_change(const QImage& a, const QImage& b) {
    // Only the four leftmost columns of pixels, on the middle row, are compared, where a ring on
    // the area's edge shows.
    const int y = a.height() / 2;
    // Starting at 1 keeps the result at least 1.
    float strongest = 1;
    for (int x = 0; x < 4; ++x)
        strongest = std::max(strongest, contrast(color_of(a.pixel(x, y)), color_of(b.pixel(x, y))));
    return strongest;
}

// Both kinds of area are checked in both themes, since a ring must stand out against either
// background.
TEST(FocusRing, AScrollAreaShowsTheKeyboardFocusAndScrollsByKeys) {
    gui_app();
    struct Case {
        const char* name;
        Element (*area)();
    };
    const Case cases[] = {{"scrollable", scrollable}, {"virtual list", virtual_list}};
    for (const Case& c : cases) {
        for (const Theme* theme : {&light_theme(), &dark_theme()}) {
            SCOPED_TRACE(std::string(c.name) + ", " + theme->name);
            QWidget host;
            // The host is filled with the theme's background and text colors, so the grabbed
            // pictures show the area as it looks in that theme.
            QPalette palette = host.palette();
            palette.setColor(QPalette::Window, qt::to_qcolor(theme->palette.background));
            palette.setColor(QPalette::WindowText, qt::to_qcolor(theme->palette.text));
            host.setPalette(palette);
            host.setAutoFillBackground(true);
            qt::Renderer renderer(&host, [](Payload) {});
            renderer.render(Element(Column{.children = {Element(c.area()).with_id("area")},
                                           .width = Length::fill(),
                                           .height = Length::fill()}),
                            *theme);
            host.resize(300, 240);
            host.show();
            // The window is made active so that the focus set below reaches the area.
            host.activateWindow();
            QApplication::processEvents();
            auto* area = host.findChild<QAbstractScrollArea*>("area");
            ASSERT_NE(area, nullptr);
            // Without the Tab flag the area could not be reached from the keyboard.
            ASSERT_TRUE(area->focusPolicy() & Qt::TabFocus);
            // The same format for every picture, so pixels read from different grabs compare
            // alike.
            auto image = [&] {
                return area->grab().toImage().convertToFormat(QImage::Format_RGB32);
            };
            // The area without focus, the picture every other one is compared with.
            const QImage before = image();

            // Clicked into: no mark, the agent is using the pointer.
            area->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(area->hasFocus());
            QApplication::processEvents();
            // A change below 1.2 at the edge counts as no ring.
            EXPECT_LT(edge_change(image(), before), 1.2f);
            // Clearing the focus lets the next setFocus be a new change of focus, this time with
            // the Tab reason.
            area->clearFocus();
            QApplication::processEvents();

            area->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(area->hasFocus());
            QApplication::processEvents();
            const QImage marked = image();
            // At least 3 between the ringed and the unfocused picture at the edge.
            EXPECT_GE(edge_change(marked, before), 3.0f);
            std::filesystem::create_directories(BV_SCREENSHOT_DIR);
            // One picture for each kind of area and theme, for example "focus-ring-list-dark.png".
            marked.save(QString::fromStdString(std::string(BV_SCREENSHOT_DIR) + "/focus-ring-" +
                                               (c.area == scrollable ? "scroll" : "list") + "-" +
                                               (theme == &light_theme() ? "light" : "dark") +
                                               ".png"));

            // The keys it takes: a page down scrolls it.
            const int top = area->verticalScrollBar()->value();
            // The key is sent to the area itself, which must move its scroll bar down from where
            // it was.
            QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(area, &page);
            QApplication::processEvents();
            EXPECT_GT(area->verticalScrollBar()->value(), top);

            // The mark goes with the focus.
            area->clearFocus();
            QApplication::processEvents();
            // Once the focus is gone, the edge must look as it did before the area had any focus.
            EXPECT_LT(edge_change(image(), before), 1.2f);
        }
    }
}

} // namespace
} // namespace bv::toolkit::test
