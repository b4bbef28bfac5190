// What the agent must be able to read and see, checked on pixels the real renderer drew
// (offscreen) in both themes: a wrapped title centred line by line, legible labels on disabled
// and busy buttons and on unread badges, placeholders that read on their inputs, outlines of
// inputs and check boxes that stand out, a visible keyboard focus on buttons and check boxes, and
// no focus colour on a read-only input.

#include "toolkit/qt/convert.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/runtime.hpp"
#include "toolkit/qt/widgets.hpp"
#include "ui/conversation_row.hpp"
#include "ui/sign_in.hpp"
#include "ui/theme.hpp"

#include "support/support.hpp"
#include "ui/offscreen.hpp" // tests/ui

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace bv::ui {
namespace {

using toolkit::Color;
using toolkit::Element;

Color color_of(QRgb rgb) {
    return {qRed(rgb) / 255.0f, qGreen(rgb) / 255.0f, qBlue(rgb) / 255.0f, 1};
}

// A tree drawn in a window of the theme's background.
struct Drawn {
    bool ready = (bv::test::offscreen_application(), true);
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    std::unique_ptr<toolkit::qt::Renderer> renderer;

    Drawn(const Element& tree, bool dark, int width = 420, int height = 640) {
        const toolkit::Theme& t = theme(dark);
        QPalette palette = host->palette();
        palette.setColor(QPalette::Window, toolkit::qt::to_qcolor(t.palette.background));
        palette.setColor(QPalette::WindowText, toolkit::qt::to_qcolor(t.palette.text));
        host->setPalette(palette);
        host->setAutoFillBackground(true);
        host->resize(width, height);
        renderer = std::make_unique<toolkit::qt::Renderer>(host.get(), [](toolkit::Payload) {});
        renderer->render(tree, t);
        host->show();
        QApplication::processEvents();
    }
    template <class W = QWidget>
    W* find(const std::string& id) const {
        return host->findChild<W*>(QString::fromStdString(id));
    }
    // The widget as it looks inside the window (its parents' fills below it).
    QImage image_of(QWidget* w) const {
        const QRect area(w->mapTo(host.get(), QPoint(0, 0)), w->size());
        return host->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// The background of an area (its most common colour) and the colour that stands out most
// against it (the ink of a text), with the contrast between the two.
struct Ink {
    Color background, ink;
    float contrast = 1;
};
Ink ink_of(const QImage& image, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb common = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most) most = n, common = rgb;
    Ink out{color_of(common), color_of(common), 1};
    for (const auto& [rgb, n] : counts) {
        const float c = toolkit::contrast(color_of(rgb), out.background);
        if (c > out.contrast) out.ink = color_of(rgb), out.contrast = c;
    }
    return out;
}

QRect inside(QWidget* child, QWidget* of) {
    return QRect(child->mapTo(of, QPoint(0, 0)), child->size());
}

const char* theme_name(bool dark) {
    return dark ? "dark" : "light";
}

Element card(Lang lang, SignInForm form) {
    return sign_in_card(lang, form,
                        {.email_changed = [](const std::string&) { return toolkit::Payload(1); },
                         .password_changed = [](const std::string&) { return toolkit::Payload(2); },
                         .submit = toolkit::Payload(3)});
}

TEST(Legibility, AWrappedSignInTitleIsCentredLineByLine) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(theme_name(dark));
        Drawn drawn(card(Lang::Spanish, {}), dark);
        const std::string title(i18n::t(Lang::Spanish, i18n::Key::SignInTitle));
        QLabel* label = nullptr;
        for (auto* l : drawn.host->findChildren<QLabel*>())
            if (l->text().toStdString() == title) label = l;
        ASSERT_NE(label, nullptr);
        const QImage image = drawn.image_of(label);
        const Ink ink = ink_of(image);
        // Each line's ink, from its leftmost to its rightmost pixel, is centred in the label.
        struct Line {
            int left = INT_MAX, right = -1;
        };
        std::vector<Line> lines;
        bool in_line = false;
        for (int y = 0; y < image.height(); ++y) {
            Line row;
            for (int x = 0; x < image.width(); ++x) {
                if (toolkit::contrast(color_of(image.pixel(x, y)), ink.background) > 2.0f) {
                    row.left = std::min(row.left, x);
                    row.right = std::max(row.right, x);
                }
            }
            if (row.right < 0) {
                in_line = false;
                continue;
            }
            if (!in_line) lines.push_back(row);
            in_line = true;
            lines.back().left = std::min(lines.back().left, row.left);
            lines.back().right = std::max(lines.back().right, row.right);
        }
        ASSERT_GE(lines.size(), 2u) << "the Spanish title no longer wraps at this width";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double middle = (lines[i].left + lines[i].right + 1) / 2.0;
            EXPECT_NEAR(middle, image.width() / 2.0, 3.0) << "line " << i;
        }
    }
}

TEST(Legibility, DisabledAndBusySignInButtonsKeepTheirLabelsReadable) {
    struct Case {
        const char* name;
        SignInForm form;
    };
    const Case cases[] = {
        {"nothing typed yet", {}},
        {"signing in", {.email = "ada@example.com", .password = "pw", .busy = true}},
    };
    for (bool dark : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(theme_name(dark)) + ", " + c.name);
            Drawn drawn(card(Lang::English, c.form), dark);
            auto* button = drawn.find<QAbstractButton>(sign_in_button_id);
            ASSERT_NE(button, nullptr);
            auto* label = button->findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(button->isEnabled());
            const Ink ink = ink_of(drawn.image_of(button), inside(label, button));
            EXPECT_GE(ink.contrast, 4.5f);
        }
    }
}

// A small text button that cannot act (a translation on its way) is faded, but still legible.
TEST(Legibility, ADisabledTextButtonKeepsItsLabelReadable) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(theme_name(dark));
        const Element button =
            Element(
                toolkit::Button{.child = toolkit::Text{.content = "Translating\u2026", .size = 11},
                                .padding = toolkit::Padding(2, 6),
                                .style = toolkit::styles::text_button})
                .with_id("translate");
        Drawn drawn(toolkit::Container{.child = button, .padding = 20}, dark);
        auto* widget = drawn.find<QAbstractButton>("translate");
        ASSERT_NE(widget, nullptr);
        ASSERT_FALSE(widget->isEnabled());
        auto* label = widget->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        const Ink ink = ink_of(drawn.image_of(widget), inside(label, widget));
        EXPECT_GE(ink.contrast, 4.5f);
    }
}

TEST(Legibility, AButtonShowsTheKeyboardFocus) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(theme_name(dark));
        Drawn drawn(card(Lang::English, {.email = "ada@example.com", .password = "pw"}), dark);
        auto* button = drawn.find<QAbstractButton>(sign_in_button_id);
        ASSERT_NE(button, nullptr);
        const QImage before = drawn.image_of(button);
        drawn.host->activateWindow();
        // Handed the focus by the window as it opens: no ring yet, the agent did not ask.
        button->setFocus(Qt::ActiveWindowFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QApplication::processEvents();
        EXPECT_EQ(drawn.image_of(button), before);
        button->clearFocus();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QApplication::processEvents();
        const QImage focused = drawn.image_of(button);
        // Along the button's left edge, halfway down, the focus ring stands out from the fill.
        const int y = before.height() / 2;
        float strongest = 1;
        for (int x = 0; x < 6; ++x) {
            strongest = std::max(strongest, toolkit::contrast(color_of(focused.pixel(x, y)),
                                                              color_of(before.pixel(x, y))));
        }
        EXPECT_GE(strongest, 3.0f);
    }
}

TEST(Legibility, AReadOnlyInputDoesNotKeepTheFocusColour) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(theme_name(dark));
        const toolkit::Theme& t = theme(dark);
        SignInForm form{.email = "ada@example.com", .password = "pw", .busy = true};
        Drawn drawn(card(Lang::English, form), dark);
        auto* input = drawn.find<QLineEdit>(email_input_id);
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(input->isReadOnly());
        drawn.host->activateWindow();
        input->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(input->hasFocus());
        QApplication::processEvents();
        const QImage image = drawn.image_of(input);
        // The left border, halfway down: the plain border colour, not the focus colour.
        const Color edge = color_of(image.pixel(0, image.height() / 2));
        const float to_border = toolkit::contrast(edge, toolkit::qt::input_colors(t).outline);
        const float to_focus = toolkit::contrast(edge, t.palette.primary);
        EXPECT_LT(to_border, to_focus);
    }
}

// Measured on the input's own fill, which the text is drawn on.
TEST(Legibility, PlaceholdersReadOnTheirInputs) {
    const Element inputs = toolkit::Column{
        .children = {Element(
                         toolkit::TextInput{
                             .placeholder = "Write to the team, @ to mention",
                             .size = 13,
                             .padding = 10,
                             .on_input = [](const std::string&) { return toolkit::Payload(1); }})
                         .with_id("input"),
                     Element(toolkit::Editor{.placeholder = "Write a message\u2026",
                                             .size = 15,
                                             .padding = 12,
                                             .min_height = 48,
                                             .on_action =
                                                 [](const toolkit::EditorAction&) {
                                                     return toolkit::Payload(2);
                                                 }})
                         .with_id("editor")},
        .spacing = 20,
        .padding = 20,
        .width = toolkit::Length::fill()};
    for (bool dark : {false, true}) {
        for (const char* id : {"input", "editor"}) {
            SCOPED_TRACE(std::string(theme_name(dark)) + ", " + id);
            Drawn drawn(inputs, dark);
            QWidget* input = drawn.find(id);
            ASSERT_NE(input, nullptr);
            const QImage image = drawn.image_of(input);
            // Inside the border, where the fill and the placeholder are.
            const Ink ink = ink_of(image, image.rect().adjusted(3, 3, -3, -3));
            EXPECT_EQ(ink.background, color_of(image.pixel(image.width() - 4, 4)))
                << "measured against something else than the input's fill";
            EXPECT_GE(ink.contrast, 4.5f);
        }
    }
}

// A control's outline stands out from what it is drawn on (3:1): an input's border, an unchecked
// check box; and so does the keyboard focus ring around a check box, checked or not, which a gap
// keeps apart from the box's fill.
TEST(Legibility, OutlinesOfInputsAndCheckBoxesStandOut) {
    auto check = [](bool checked) -> Element {
        return Element(toolkit::CheckBox{.label = "Start at login",
                                         .checked = checked,
                                         .size = 13,
                                         .on_toggle = [](bool) { return toolkit::Payload(1); }})
            .with_id(checked ? "checked" : "unchecked");
    };
    const Element tree = toolkit::Column{
        .children = {Element(
                         toolkit::TextInput{
                             .placeholder = "Email",
                             .padding = 10,
                             .on_input = [](const std::string&) { return toolkit::Payload(1); }})
                         .with_id("input"),
                     check(false), check(true)},
        .spacing = 20,
        .padding = 20,
        .width = toolkit::Length::fill()};
    for (bool dark : {false, true}) {
        SCOPED_TRACE(theme_name(dark));
        const Color background = theme(dark).palette.background;
        Drawn drawn(tree, dark);
        // The strongest contrast with the background along the widget's middle line, from its
        // left edge to `until`.
        auto strongest = [&](const QImage& image, int until) {
            float most = 1;
            for (int x = 0; x < std::min(until, image.width()); ++x)
                most =
                    std::max(most, toolkit::contrast(color_of(image.pixel(x, image.height() / 2)),
                                                     background));
            return most;
        };
        QWidget* input = drawn.find("input");
        ASSERT_NE(input, nullptr);
        EXPECT_GE(strongest(drawn.image_of(input), 2), 3.0f) << "input border";

        auto* unchecked = drawn.find<QCheckBox>("unchecked");
        ASSERT_NE(unchecked, nullptr);
        const QImage plain = drawn.image_of(unchecked);
        EXPECT_GE(strongest(plain, 12), 3.0f) << "unchecked box";

        drawn.host->activateWindow();
        for (const char* id : {"unchecked", "checked"}) {
            SCOPED_TRACE(id);
            auto* box = drawn.find<QCheckBox>(id);
            ASSERT_NE(box, nullptr);
            const QImage before = drawn.image_of(box);
            box->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(box->hasFocus());
            QApplication::processEvents();
            const QImage focused = drawn.image_of(box);
            // Left of the box, halfway down: where the ring is drawn, only the ring changed, and
            // it stands out against the background it is drawn on.
            float ring = 1;
            int changed_at = -1;
            for (int x = 0; x < 6; ++x) {
                const Color was = color_of(before.pixel(x, before.height() / 2));
                const Color now = color_of(focused.pixel(x, focused.height() / 2));
                if (toolkit::contrast(was, now) > 1.05f && changed_at < 0) changed_at = x;
                ring = std::max(ring, toolkit::contrast(now, background));
            }
            EXPECT_GE(changed_at, 0) << "no ring";
            EXPECT_GE(ring, 3.0f);
            // Between the ring and the box, the background shows.
            const int gap = 2;
            EXPECT_LT(
                toolkit::contrast(color_of(focused.pixel(gap, focused.height() / 2)), background),
                1.2f);
            box->clearFocus();
        }
    }
}

TEST(Legibility, TheUnreadBadgeShowsItsCountInOpaqueWhite) {
    for (bool dark : {false, true}) {
        for (bool selected : {false, true}) {
            SCOPED_TRACE(std::string(theme_name(dark)) + (selected ? ", selected" : ""));
            ConversationRow row{.id = "c1",
                                .name = "Ada",
                                .time = "12:04",
                                .preview = "Hello",
                                .site = "example.com",
                                .unread = 48,
                                .selected = selected};
            Drawn drawn(toolkit::Column{.children = {conversation_row(row)},
                                        .width = toolkit::Length::fill()},
                        dark, 340, 200);
            QLabel* count = nullptr;
            for (auto* l : drawn.host->findChildren<QLabel*>())
                if (l->text() == QStringLiteral("48")) count = l;
            ASSERT_NE(count, nullptr);
            QWidget* badge = count->parentWidget();
            const Ink ink = ink_of(drawn.image_of(badge), inside(count, badge));
            EXPECT_GE(ink.contrast, 4.5f);
            EXPECT_GE(std::min({ink.ink.r, ink.ink.g, ink.ink.b}), 0.94f) << "not white";
        }
    }
}

} // namespace
} // namespace bv::ui
