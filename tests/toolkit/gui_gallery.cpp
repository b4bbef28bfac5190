// Every element kind and the toolkit's own styles, drawn in the light and the dark theme. The
// screenshots land in build/screenshots/ for a person to look at; the checks here catch what can
// be told from the widgets themselves.

#include "gui_support.hpp"

#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include "toolkit/qt/convert.hpp"

#include <gtest/gtest.h>

namespace bv::toolkit::test {
namespace {

// Pressed is the one message every control in the gallery sends; `which` tells the buttons and
// chips apart, and the defaulted equality compares `which` alone.
struct Pressed {
    int which = 0;
    friend bool operator==(const Pressed&, const Pressed&) = default;
};

// A PNG made here: a white disc on the primary colour, alpha outside the disc.
Bytes encoded_logo() {
    // The image is cleared to transparent first so that no uninitialised pixel is ever read; the
    // fillRect that follows paints the whole 256×256 rect.
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), QColor(0x7C, 0x3A, 0xED));
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    // The disc is centred at 128,128 with radius 70, so it spans 58 to 198 on each axis and keeps
    // a 58-pixel margin on every side.
    painter.drawEllipse(QPointF(128, 128), 70, 70);
    // Painting must end before the image is saved, so that every stroke is in the pixels that get
    // encoded.
    painter.end();
    // The QBuffer writes the PNG into `data` in memory, and no file is involved.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The encoded bytes are copied into a shared vector, which is the form Bytes takes here.
    return std::make_shared<std::vector<std::uint8_t>>(data.begin(), data.end());
}

// Builds a w×h RGBA buffer, four bytes per pixel in row-major order: red rises left to right, blue
// rises top to bottom, green stays at 120 and alpha is opaque.
Rgba gradient(std::uint32_t w, std::uint32_t h) {
    // The size is computed in size_t so that 4·w·h cannot wrap 32 bits; for 400×300 it is 480,000
    // bytes.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t{4} * w * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            auto* p = pixels->data() + 4 * (y * w + x);
            // The multiplication comes before the division, so the integer result spreads over
            // 0..254: with w = 400, x = 200 gives 127 and x = 399 gives 254, and 255 is never
            // reached.
            p[0] = static_cast<std::uint8_t>(255 * x / w);
            p[1] = static_cast<std::uint8_t>(120);
            p[2] = static_cast<std::uint8_t>(255 * y / h);
            p[3] = 255;
        }
    }
    return {w, h, pixels};
}

// A style function of theme and status: hovered and pressed buttons take the strong background,
// and every other status, disabled included, takes the weak one.
ButtonStyle quiet(const Theme& theme, ButtonStatus status) {
    ButtonStyle s;
    const bool lit = status == ButtonStatus::Hovered || status == ButtonStatus::Pressed;
    s.background =
        lit ? theme.extended.background.strong.color : theme.extended.background.weak.color;
    s.text = theme.palette.text;
    s.border.radius = Radius(12);
    return s;
}

// The first member is left empty (nullopt), where bubble passes a text colour; the card has a
// 1-pixel strong-coloured border and radius 20.
ContainerStyle card(const Theme& theme) {
    return {std::nullopt, theme.extended.background.base.color,
            Border{theme.extended.background.strong.color, 1, Radius(20)}};
}

// The team bubble sits on the primary colour with white text and an invisible zero-width border,
// and the visitor bubble sits on the weak background with a 1-pixel border; the two differ in
// which of their four radii is 6.
ContainerStyle bubble(const Theme& theme, bool team) {
    if (team) return {white, theme.palette.primary, Border{transparent, 0, Radius(18, 18, 6, 18)}};
    return {theme.extended.background.weak.text, theme.extended.background.weak.color,
            Border{theme.extended.background.strong.color, 1, Radius(18, 18, 18, 6)}};
}

// Muted text is the palette's text colour at 66% alpha.
TextStyle muted(const Theme& theme) {
    return {theme.palette.text.with_alpha(0.66f)};
}

// The heading goes first, 12 points, bold and muted, then the children in order, in a fill-width
// column with 8 pixels between items.
Element section(std::string title, std::vector<Element> children) {
    std::vector<Element> all;
    all.push_back(Text{.content = std::move(title), .size = 12, .style = muted, .bold = true});
    for (auto& c : children)
        all.push_back(std::move(c));
    return Column{.children = std::move(all), .spacing = 8, .width = Length::fill()};
}

// Without a size, the Text keeps its default size.
Element label(std::string text, std::optional<float> size = {}) {
    return Text{.content = std::move(text), .size = size};
}

// Builds three fill-width columns side by side; the ids primary, hovered, disabled, composer and
// scroll are what the test below looks widgets up by.
Element gallery(const Bytes& logo) {
    std::vector<Element> chips;
    // Fourteen chips give the WrapRow more than one line's worth to lay out; each chip carries its
    // index in its Pressed payload.
    for (int i = 0; i < 14; ++i) {
        chips.push_back(Button{.child = label("file-" + std::to_string(i) + ".png · 12 KB  ×", 12),
                               .padding = Padding(5, 10),
                               .style = quiet,
                               .on_press = Payload(Pressed{i})});
    }
    // Thirty lines are more than the 120-pixel box holds, which the test relies on when it expects
    // a nonzero scroll maximum.
    std::vector<Element> lines;
    for (int i = 0; i < 30; ++i)
        lines.push_back(label("Scrolled line " + std::to_string(i)));

    // The buttons without on_press ("Disabled", "Text disabled") are the disabled cases; the test
    // checks that "disabled" is not enabled and that "primary" is.
    Element left = Column{
        .children =
            {section("Texts",
                     {label("Default text: Grüße, Şule, ¿Qué tal?"),
                      Text{.content = "Title at 22, bold", .size = 22, .bold = true},
                      Text{.content = "Muted text at alpha 0.66", .size = 14, .style = muted},
                      Text{.content = "Danger text", .size = 14, .style = styles::danger_text},
                      Text{.content = "A long text that wraps onto further lines when the column "
                                      "is too narrow to hold it on one line, as replies do.",
                           .width = Length::fill()}}),
             section("Buttons",
                     {WrapRow{.children = {Element(Button{.child = label("Primary"),
                                                          .padding = Padding(10, 18),
                                                          .on_press = Payload(Pressed{1})})
                                               .with_id("primary"),
                                           Element(Button{.child = label("Hovered"),
                                                          .padding = Padding(10, 18),
                                                          .on_press = Payload(Pressed{2})})
                                               .with_id("hovered"),
                                           Element(Button{.child = label("Disabled"),
                                                          .padding = Padding(10, 18)})
                                               .with_id("disabled"),
                                           Button{.child = label("Text button"),
                                                  .style = styles::text_button,
                                                  .on_press = Payload(Pressed{3})},
                                           Button{.child = label("Text disabled"),
                                                  .style = styles::text_button},
                                           Button{.child = label("Quiet"),
                                                  .padding = Padding(10, 18),
                                                  .style = quiet,
                                                  .on_press = Payload(Pressed{4})}},
                              .spacing = 8,
                              .line_spacing = 8}}),
             section("Wrapping row",
                     {WrapRow{.children = std::move(chips), .spacing = 6, .line_spacing = 6}})},
        .spacing = 18,
        .width = Length::fill()};

    // Each TextInput with an on_input handler is editable, while the one without a handler shows
    // the read-only look; the empty editor with id composer is expected to open at its min_height
    // of 48, and the checkbox without on_toggle is the disabled one.
    Element middle = Column{
        .children = {section(
            "Inputs",
            {TextInput{.placeholder = "E-mail",
                       .size = 15,
                       .padding = Padding(12),
                       .on_input = [](const std::string&) { return Payload(Pressed{}); }},
             TextInput{.placeholder = "E-mail",
                       .value = "agent@example.com",
                       .on_input = [](const std::string&) { return Payload(Pressed{}); }},
             TextInput{.placeholder = "Password",
                       .value = "secret",
                       .secure = true,
                       .on_input = [](const std::string&) { return Payload(Pressed{}); }},
             TextInput{.placeholder = "Read only (no handler)", .value = "busy"},
             Editor{.content = {"First line\nSecond line", 0, 0},
                    .placeholder = "Write a message…",
                    .size = 15,
                    .padding = Padding(12),
                    .min_height = 48,
                    .max_height = 160,
                    .on_action = [](const EditorAction&) { return Payload(Pressed{}); }},
             Element(Editor{.placeholder = "Write a message…",
                            .size = 15,
                            .padding = Padding(12),
                            .min_height = 48,
                            .max_height = 160,
                            .on_action = [](const EditorAction&) { return Payload(Pressed{}); }})
                 .with_id("composer"),
             Row{.children = {CheckBox{.label = "Start at login",
                                       .checked = true,
                                       .on_toggle = [](bool) { return Payload(Pressed{}); }},
                              CheckBox{.label = "Unchecked",
                                       .on_toggle = [](bool) { return Payload(Pressed{}); }},
                              CheckBox{.label = "Disabled", .checked = true}},
                 .spacing = 16}})},
        .spacing = 18,
        .width = Length::fill()};

    // Holds the containers, the logo at 72×72 with corner radius 72·0.22 = 15.84, the 400×300
    // gradient inside a 280×220 cap, a vertical rule, and the bottom-anchored scrollable with id
    // scroll.
    Element right = Column{
        .children =
            {section("Containers",
                     {Container{.child = Column{.children = {Text{.content = "Card", .size = 22},
                                                             label("Border 1, radius 20")},
                                                .spacing = 4},
                                .padding = Padding(20),
                                .width = Length::fill(),
                                .style = card},
                      Container{.child = Text{.content = "Visitor bubble: sharp corner bottom left"},
                                .padding = Padding(10, 14),
                                .style = [](const Theme& t) { return bubble(t, false); }},
                      Container{.child = Container{.child = Text{.content = "Team bubble: sharp "
                                                                            "corner bottom right"},
                                                   .padding = Padding(10, 14),
                                                   .style = [](const Theme& t) {
                                                       // The inner container sizes to its text, and the
                                                       // outer fill-width container with align_x End pushes
                                                       // it to the right edge.
                                                       return bubble(t, true);
                                                   }},
                                .width = Length::fill(),
                                .align_x = Align::End},
                      Row{.children = {Container{.width = Length::fixed(8),
                                                 .height = Length::fixed(8),
                                                 .style =
                                                     [](const Theme&) {
                                                         // A radius of 4 on an 8×8 box is half its side, so
                                                         // the dot is round; its colour is fixed and the same
                                                         // in both themes.
                                                         return ContainerStyle{
                                                             {},
                                                             Color{0.09f, 0.64f, 0.29f, 1},
                                                             Border{transparent, 0, Radius(4)}};
                                                     }},
                                       label("Presence dot 8×8, radius 4"), Space{.width = Length::fill()},
                                       Container{.child = Text{.content = "3", .size = 12},
                                                 .padding = Padding(1, 7),
                                                 .style = [](const Theme& t) {
                                                     // A count badge: white text on the primary colour,
                                                     // with radius 10 to round its ends.
                                                     return ContainerStyle{
                                                         white, t.palette.primary,
                                                         Border{transparent, 0, Radius(10)}};
                                                 }}},
                          .spacing = 8,
                          .width = Length::fill(),
                          .align_y = Align::Center}}),
             section("Images",
                     {Row{.children = {Image{.source = Encoded{logo},
                                             .width = Length::fixed(72),
                                             .height = Length::fixed(72),
                                             .radius = Radius(72 * 0.22f)},
                                       Container{.child = Image{.source = gradient(400, 300),
                                                                .radius = Radius(12)},
                                                 .max_width = 280,
                                                 .max_height = 220},
                                       Rule{.horizontal = false}},
                          .spacing = 12}}),
             section("Rule, space, scrollable anchored to the bottom",
                     {Rule{}, Space{.height = Length::fixed(4)},
                      Container{.child = Element(Scrollable{.child = Column{.children = std::move(lines),
                                                                    .spacing = 4,
                                                                    .padding = Padding(8)},
                                                    .anchor_bottom = true})
                                             .with_id("scroll"),
                                .width = Length::fill(),
                                .height = Length::fixed(120),
                                .style = card}})},
        .spacing = 18,
        .width = Length::fill()};

    // The outer fill container and row make the three columns share the whole window, with 20
    // pixels of padding around them.
    return Container{.child =
                         Row{.children = {std::move(left), std::move(middle), std::move(right)},
                             .spacing = 28,
                             .padding = Padding(20),
                             .width = Length::fill(),
                             .height = Length::fill()},
                     .width = Length::fill(),
                     .height = Length::fill()};
}

// Pairs a theme with the name used both in the trace and in the screenshot's file name.
struct Case {
    const char* name;
    const Theme* theme;
};

TEST(Gallery, DrawsEveryElementKindInBothThemes) {
    gui_app();
    const Bytes logo = encoded_logo();
    // An empty logo would leave the image section with nothing to draw.
    ASSERT_FALSE(logo->empty());
    // Each theme gets its own program and runtime, so nothing carries over from light to dark.
    for (const Case& c : {Case{"light", &light_theme()}, Case{"dark", &dark_theme()}}) {
        SCOPED_TRACE(c.name);
        TestProgram program;
        program.window_theme = *c.theme;
        // The view captures `logo` by reference; this is sound because `logo` is declared outside
        // the loop and outlives each runtime.
        program.on_view = [&] { return gallery(logo); };
        Runtime runtime(program, no_command);
        runtime.start(Task::none());
        // Events are processed once to build the window before the hover, and again after it so
        // the hovered button repaints before anything is checked.
        runtime.process_events();
        ASSERT_TRUE(runtime.hover("hovered"));
        runtime.process_events();

        EXPECT_EQ(runtime.window()->size(), QSize(1180, 780));
        EXPECT_TRUE(runtime.find("primary")->isEnabled());
        EXPECT_FALSE(runtime.find("disabled")->isEnabled());
        // The editor starts at its minimum height and the list opens at its end.
        EXPECT_EQ(runtime.find("composer")->height(), 48);
        auto* scroll = runtime.find_as<QScrollArea>("scroll");
        ASSERT_NE(scroll, nullptr);
        // A nonzero maximum shows that the thirty lines overflow the box, and a value equal to the
        // maximum shows that anchor_bottom opened the list at its end.
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());

        const auto file = std::filesystem::path(BV_SCREENSHOT_DIR) /
                          ("toolkit-gallery-" + std::string(c.name) + ".png");
        ASSERT_TRUE(runtime.screenshot(file));
        EXPECT_TRUE(std::filesystem::file_size(file) > 0);
        // The window is grabbed separately from the saved file so that its pixels can be inspected
        // here.
        const QImage shot = runtime.window()->grab().toImage();
        // The window background is the theme's background.
        EXPECT_EQ(shot.pixelColor(2, 2).rgb(), qt::to_qcolor(c.theme->palette.background).rgb());
    }
}

} // namespace
} // namespace bv::toolkit::test
