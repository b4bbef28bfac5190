// Renders the start screen, the sign-in card and a gallery of the views' styles in both themes
// with the real renderer, saves each under build/screenshots/ for review, and checks what the
// pictures and widgets must show.

#include "core/draft.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/qt/runtime.hpp"
#include "toolkit/qt/widgets.hpp"
#include "ui/chat.hpp"
#include "ui/logo.hpp"
#include "ui/sidebar.hpp"
#include "ui/views.hpp"

#include "support/support.hpp"
#include "ui/inbox.hpp" // tests/ui

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace bv::ui {
namespace {

using toolkit::Align;
using toolkit::Element;
using toolkit::Length;
using toolkit::Payload;

// Qt writes settings and runtime files under HOME and XDG_RUNTIME_DIR: keep them in a temporary
// directory for the whole run.
class QtHome : public ::testing::Environment {
public:
    // Each variable is set with overwrite on, so values from the outer shell are replaced. Global
    // environments run SetUp before every test suite, so these values are in place before
    // Screens::SetUpTestSuite calls toolkit::Runtime::application(). QT_QPA_PLATFORM=offscreen
    // lets Qt render with no display. The runtime directory gets mode 0700 (owner_all, replacing
    // any other bits) because Qt expects XDG_RUNTIME_DIR to be private to its user.
    void SetUp() override {
        dir_ = std::make_unique<bv::test::TempDir>();
        const auto runtime = dir_->path() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("HOME", dir_->path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Runs once after the last test. It drops the TempDir, while HOME and XDG_RUNTIME_DIR still
    // name its paths.
    void TearDown() override { dir_.reset(); }

private:
    // Owned here so the directory lives exactly as long as the registered environment.
    std::unique_ptr<bv::test::TempDir> dir_;
};
// gtest takes ownership of the QtHome object. Registering it in a namespace-scope initializer puts
// it in place before RUN_ALL_TESTS starts. The pointer is kept only so the call runs, hence
// [[maybe_unused]].
[[maybe_unused]] const auto* const qt_home = ::testing::AddGlobalTestEnvironment(new QtHome);

// A program that shows one fixed tree and records what its controls send.
class Still : public toolkit::Program {
public:
    // The tree is moved in and never changes, so every render shows the same picture. `dark` picks
    // the theme for the program's whole life.
    Still(Element tree, bool dark) : tree_(std::move(tree)), dark_(dark) {}
    // Records every payload the controls send, in arrival order. It returns Task::none(), so a
    // message never changes the view or starts work, and tests only inspect `received`.
    toolkit::Task update(const Payload& message) override {
        received.push_back(message);
        return toolkit::Task::none();
    }
    // Hands back a copy of the fixed tree on each call, so a redraw after a hover or keypress
    // rebuilds identical widgets.
    Element view() const override { return tree_; }
    std::string title() const override { return title_text; }
    toolkit::Theme theme() const override { return ui::theme(dark_); }
    // With no subscriptions, the only payloads that reach update are those from controls.
    std::vector<toolkit::Subscription> subscriptions() const override { return {}; }

    // Public so tests can read and count what the window sent, for example waiting until two
    // payloads have arrived.
    std::vector<Payload> received;
    std::string title_text = product_name;

private:
    Element tree_;
    bool dark_;
};

// Given to the runtime as its second constructor argument. It answers every payload with an empty
// one, whatever it is passed.
Payload no_command(const Payload&) {
    return {};
}

// Builds BV_SCREENSHOT_DIR/<name>.png, for example "styles-dark" gives
// BV_SCREENSHOT_DIR/styles-dark.png. A rerun overwrites the picture of the same name.
std::filesystem::path shot(const std::string& name) {
    return std::filesystem::path(BV_SCREENSHOT_DIR) / (name + ".png");
}

// Used both in screenshot file names and in SCOPED_TRACE labels, so a failure names the theme of
// its picture.
const char* theme_word(bool dark) {
    return dark ? "dark" : "light";
}

// A shown window over `program`, with its first view rendered.
struct Window {
    // `runtime` is built in the initializer list, before the body runs. Start is called with no
    // initial task, and the following process_events lets the first view reach real widgets.
    // Without it, find and screenshot could see an empty window.
    explicit Window(Still& program) : runtime(program, no_command) {
        toolkit::Runtime::application();
        runtime.start(toolkit::Task::none());
        runtime.process_events();
    }
    // Every test declares its Still before its Window, so the program is destroyed after the
    // runtime built over it.
    toolkit::Runtime runtime;
};

// Reads the PNG back from disk so checks look at what was saved, not at the live widgets.
// Converting to RGB32 gives every pixel the same opaque format. If the file cannot be read, the
// result is a null image.
QImage saved(const std::filesystem::path& file) {
    QImage image(QString::fromStdString(file.string()));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The 8-bit colour a theme colour is drawn with.
QColor drawn(toolkit::Color c) {
    // Theme colours are floats in 0..1, and QColor reports them as 8-bit channels. For example, r
    // = 0.5 reads back as red() 128. near() absorbs the rounding.
    return QColor::fromRgbF(c.r, c.g, c.b);
}

// Tolerates up to 2 per 8-bit channel and ignores alpha. (100,100,100) is near (102,99,100), but
// not near (103,100,100).
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

class Screens : public ::testing::Test {
protected:
    // Makes sure the Qt application exists once before the first test of the suite builds a
    // Runtime.
    static void SetUpTestSuite() { toolkit::Runtime::application(); }
};

// Covers 2 themes × 2 languages, so four screenshots. Each picture is read back and its pixel at
// (3,3), close to the top-left corner, is compared with the theme's background.
TEST_F(Screens, StartScreenInBothThemesAndLanguages) {
    for (bool dark : {false, true}) {
        for (auto lang : {Lang::English, Lang::Turkish}) {
            const std::string name =
                std::string("start-") + theme_word(dark) + "-" + std::string(i18n::code(lang));
            // Puts the picture's name in any failure message of this iteration, so the matching
            // PNG can be found.
            SCOPED_TRACE(name);
            Still program(start_screen(lang), dark);
            Window window(program);
            ASSERT_TRUE(window.runtime.screenshot(shot(name)));
            const QImage image = saved(shot(name));
            ASSERT_FALSE(image.isNull());
            // The window is painted in the theme's background.
            EXPECT_TRUE(near(image.pixelColor(3, 3), drawn(theme(dark).palette.background)))
                << image.pixelColor(3, 3).name().toStdString();
        }
    }
}

TEST_F(Screens, SignInCardInBothThemesAndLanguages) {
    // `pressable` is the expected enabled state of the sign-in button for this login state.
    struct Case {
        const char* name;
        Login login;
        bool pressable;
    };
    // Of the four cases only "filled" expects a pressable button. "empty" has neither field,
    // "busy" has busy set, and "error" has an empty password as well as an error key.
    const Case cases[] = {
        {"empty", {.email = "", .password = "", .busy = false, .error = {}}, false},
        {"filled",
         {.email = "agent@example.com", .password = "secret", .busy = false, .error = {}},
         true},
        {"busy",
         {.email = "agent@example.com", .password = "secret", .busy = true, .error = {}},
         false},
        {"error",
         {.email = "agent@example.com",
          .password = "",
          .busy = false,
          .error = i18n::Key::Unreachable},
         false},
    };
    // 2 themes × 2 languages × 4 cases gives sixteen screenshots, each named after its case, theme
    // and language.
    for (bool dark : {false, true}) {
        for (auto lang : {Lang::English, Lang::Turkish}) {
            for (const auto& c : cases) {
                const std::string name = std::string("sign-in-") + c.name + "-" + theme_word(dark) +
                                         "-" + std::string(i18n::code(lang));
                SCOPED_TRACE(name);
                Still program(sign_in(lang, c.login), dark);
                Window window(program);
                // The three controls are looked up by their ids. The ASSERT stops this case if any
                // lookup comes back null, before any member is used.
                auto* button = window.runtime.find_as<QAbstractButton>(sign_in_button_id);
                auto* email = window.runtime.find_as<QLineEdit>(email_input_id);
                auto* password = window.runtime.find_as<QLineEdit>(password_input_id);
                ASSERT_TRUE(button && email && password);
                EXPECT_EQ(button->isEnabled(), c.pressable);
                // The password field must hide what is typed in every state, including busy and
                // error.
                EXPECT_EQ(password->echoMode(), QLineEdit::Password);
                ASSERT_TRUE(window.runtime.screenshot(shot(name)));
                // A scroll box around a text (the draft) is no taller than the text's lines.
                for (const auto* area : window.runtime.window()->findChildren<QScrollArea*>()) {
                    const auto* label = qobject_cast<const QLabel*>(area->widget());
                    if (!area->isVisible() || !label) continue;
                    EXPECT_LE(area->height(), label->heightForWidth(area->viewport()->width()))
                        << label->text().left(40).toStdString();
                }
                // While busy, typing and Enter reach the core with nothing.
                window.runtime.type(email_input_id, "x");
                window.runtime.press_key(password_input_id, Qt::Key_Return);
                window.runtime.process_events();
                // The log is empty exactly in the busy case. Every other state, even with the
                // button disabled, must pass typing or Enter on to the program.
                EXPECT_EQ(program.received.empty(), c.login.busy);
            }
        }
    }
}

// Starts from a default Login in English and light theme.
TEST_F(Screens, SignInCardSendsTypedTextAndEnter) {
    Still program(sign_in(Lang::English, Login{}), false);
    Window window(program);
    ASSERT_TRUE(window.runtime.type(email_input_id, "a"));
    ASSERT_TRUE(window.runtime.press_key(password_input_id, Qt::Key_Return));
    // Waits until at least two payloads arrive instead of processing a fixed number of events.
    // Further payloads may follow, so only the first and the last are checked.
    ASSERT_TRUE(window.runtime.process_until([&] { return program.received.size() >= 2; }));
    // The first payload carries the single typed character "a" as an EmailChanged message.
    EXPECT_EQ(program.received[0], Payload(Message{Message::EmailChanged{"a"}}));
    // The last payload is the submit caused by Return in the password field.
    EXPECT_EQ(program.received.back(), Payload(Message{Message::SubmitSignIn{}}));
}

// Every style of the views side by side, with labels.
Element gallery() {
    // Enabled buttons get this payload as on_press. Pressing them sends Noop to the Still program,
    // which only records it.
    const Payload noop = Message{Message::Noop{}};
    // Every caption uses size 13, so pictures of different styles can be compared at the same text
    // size.
    auto label = [](std::string text) -> Element {
        return toolkit::Text{.content = std::move(text), .size = 13};
    };
    // Draws a caption inside a container with the given style and padding, showing that style's
    // fill, border and corners.
    auto box = [&](std::string text, toolkit::ContainerStyleFn style, toolkit::Padding padding) {
        return toolkit::Container{
            .child = label(std::move(text)), .padding = padding, .style = std::move(style)};
    };
    // A fixed 8×8 container with no child shows only the style's fill. It is used for presence and
    // connection dots.
    auto dot = [](toolkit::ContainerStyleFn style) -> Element {
        return toolkit::Container{
            .width = Length::fixed(8), .height = Length::fixed(8), .style = std::move(style)};
    };
    // The count "12" is drawn in white at size 11, on unread_badge with padding (1, 7).
    auto badge = []() -> Element {
        toolkit::Text count{.content = "12", .size = 11};
        count.style = [](const Theme&) { return TextStyle{toolkit::white}; };
        return toolkit::Container{
            .child = std::move(count), .padding = toolkit::Padding(1, 7), .style = unread_badge};
    };
    // The id lets the test find the widget later, for example "quiet-off", "primary-off" and
    // "row".
    auto button = [&](std::string id, std::string text, toolkit::ButtonStyleFn style,
                      bool enabled) -> Element {
        toolkit::Button b{.child = label(std::move(text)),
                          .padding = toolkit::Padding(6, 12),
                          .style = std::move(style)};
        // A button without on_press is shown disabled. The test checks this for "quiet-off" and
        // "primary-off", so each disabled sample leaves on_press unset.
        if (enabled) b.on_press = noop;
        return Element(std::move(b)).with_id(std::move(id));
    };
    // A full-width button in row_button(selected) style, holding any element. It shows how a
    // conversation row looks selected and not selected.
    auto conversation = [&](std::string id, Element child, bool selected) -> Element {
        toolkit::Button b{.child = std::move(child),
                          .padding = toolkit::Padding(10, 12),
                          .width = Length::fill(),
                          .style = row_button(selected),
                          .on_press = noop};
        return Element(std::move(b)).with_id(std::move(id));
    };
    // Items sit 14 apart, centred vertically, so chips, dots and the badge line up on one axis.
    auto row = [](std::vector<Element> children) -> Element {
        return toolkit::Row{
            .children = std::move(children), .spacing = 14, .align_y = Align::Center};
    };
    // The column's width is fixed, so bubbles and rows show at a set width instead of stretching
    // to the window.
    auto column = [](std::vector<Element> children, float spacing, float width) -> Element {
        return toolkit::Column{
            .children = std::move(children), .spacing = spacing, .width = Length::fixed(width)};
    };

    std::vector<Element> rows;
    // The logo at 72 and 28 shows how it looks at a large and a small size.
    rows.push_back(row({logo(72), logo(28)}));
    rows.push_back(row({
        box("card_style", card_style, 20),
        box("outlined", outlined, toolkit::Padding(8, 10)),
        box("Active", status_chip, toolkit::Padding(4, 10)),
        badge(),
        dot(presence_dot(true)),
        dot(presence_dot(false)),
        dot(connection_dot(online_green)),
        dot(connection_dot(offline_grey)),
    }));
    // Wrapping the team bubble in a full-width container aligned to End pushes it to the right.
    // The visitor bubble stays on the left, inside a column 560 wide.
    Element team = toolkit::Container{
        .child = box("A message from the agent's side", bubble_style(true), {10, 14}),
        .width = Length::fill(),
        .align_x = Align::End};
    rows.push_back(
        column({std::move(team), box("A message from the visitor", bubble_style(false), {10, 14})},
               8, 560));
    // Each style appears enabled and then disabled, in pairs, so both looks sit side by side in
    // the picture.
    rows.push_back(row({
        button("quiet", "quiet", quiet_button, true),
        button("quiet-off", "quiet disabled", quiet_button, false),
        button("primary", "primary", primary_button, true),
        button("primary-off", "primary disabled", primary_button, false),
        button("choice-on", "choice set", choice_button(true), true),
        button("choice-off", "choice unset", choice_button(false), true),
        button("text", "text button", toolkit::styles::text_button, true),
        button("text-off", "text disabled", toolkit::styles::text_button, false),
    }));
    Element with_badge = toolkit::Row{
        .children = {label("row with a badge"), badge()}, .spacing = 8, .align_y = Align::Center};
    // Rows in a column 340 wide, 4 apart. "row" is the unselected row that the gallery test
    // hovers. "row-badge" shows a badge beside a caption inside a row.
    rows.push_back(column({conversation("row-selected", label("row_button selected"), true),
                           conversation("row-badge", std::move(with_badge), false),
                           conversation("row", label("row_button not selected"), false)},
                          4, 340));
    // Text colour comes from the style function, not from a fixed colour, so both themes pick
    // their own shade.
    toolkit::Text secondary{.content = "panel::secondary", .size = 13};
    secondary.style = panel::secondary;
    toolkit::Text danger{.content = "danger text", .size = 13};
    danger.style = toolkit::styles::danger_text;
    rows.push_back(row({label("default text"), std::move(secondary), std::move(danger)}));
    // The outer container fills the window, with padding 24 and 18 between style rows.
    return toolkit::Container{
        .child = toolkit::Column{.children = std::move(rows), .spacing = 18, .padding = 24},
        .width = Length::fill(),
        .height = Length::fill()};
}

// Each theme gives two pictures: one as rendered, and one after the pointer moves onto the
// unselected row.
TEST_F(Screens, GalleryOfStylesInBothThemes) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(theme_word(dark));
        Still program(gallery(), dark);
        Window window(program);
        const auto plain = shot(std::string("styles-") + theme_word(dark));
        const auto hovered = shot(std::string("styles-hover-row-") + theme_word(dark));
        ASSERT_TRUE(window.runtime.screenshot(plain));
        // Buttons built without on_press must come out disabled in the real widgets.
        EXPECT_FALSE(window.runtime.find("quiet-off")->isEnabled());
        EXPECT_FALSE(window.runtime.find("primary-off")->isEnabled());
        // Moves the pointer onto "row". The events that follow let the hover repaint before the
        // second screenshot.
        ASSERT_TRUE(window.runtime.hover("row"));
        window.runtime.process_events();
        ASSERT_TRUE(window.runtime.screenshot(hovered));

        // An unselected row has no fill of its own until the pointer is on it.
        QWidget* row = window.runtime.find("row");
        // Both padding values given to the row are at least 10. The point 6 px in from its left
        // edge at half its height therefore falls on the row's own fill, not on its caption. It is
        // mapped into window coordinates to index the window screenshots.
        const QPoint inside = row->mapTo(window.runtime.window(), QPoint(6, row->height() / 2));
        const auto& shades = theme(dark).extended.background;
        // Without the pointer the row shows the base background. Under the pointer it shows the
        // weak shade, so a hovered row must differ from an idle one.
        EXPECT_TRUE(near(saved(plain).pixelColor(inside), drawn(shades.base.color)));
        EXPECT_TRUE(near(saved(hovered).pixelColor(inside), drawn(shades.weak.color)));
    }
}

// No wrapped text runs past its label or its column (a long name inside the sidebar), and a line
// breaks inside a word only where the word alone is wider than the line: every line but the
// first starts at a place where Unicode allows a break (after white space, after the slash of a
// link), or inside a piece between two such places that is wider than the line.
void expect_words_kept_whole(QWidget* top) {
    // Looks at every LabelWidget under `top`, at any depth.
    for (const auto* label : top->findChildren<toolkit::qt::LabelWidget*>()) {
        // Hidden labels and labels that do not wrap are skipped; they have no lines to judge.
        if (!label->isVisible() || !label->wordWrap()) continue;
        const QString text = label->text();
        const std::string name = text.left(40).toStdString();
        // lines() gives the measured width and height of the wrapped text, plus each line's start
        // index in `text`.
        const toolkit::qt::WrappedLines laid = label->lines();
        // The widest line must fit the contents rectangle. The height may exceed the label by up
        // to half a pixel, for fractional line heights.
        EXPECT_LE(laid.width, label->contentsRect().width()) << name;
        EXPECT_LE(laid.height, label->height() + 0.5) << name;
        // The finder gives Unicode line-break opportunities, such as after a space or after a
        // slash in a URL.
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        const QFontMetricsF metrics(label->font());
        // Starts at the second line because the first line always starts at index 0.
        for (std::size_t i = 1; i < laid.lines.size(); ++i) {
            const int start = laid.lines[i].first;
            breaks.setPosition(start);
            if (breaks.isAtBoundary()) continue;
            // For a break that is not at an opportunity, finds the unbreakable piece around it.
            // The piece runs from the previous opportunity to the next one.
            const int from = static_cast<int>(breaks.toPreviousBoundary());
            // The finder moved during toPreviousBoundary, so it is reset before searching forward.
            breaks.setPosition(start);
            const int to = static_cast<int>(breaks.toNextBoundary());
            const QString piece = text.mid(from, to - from);
            // The break is only allowed if the piece, without surrounding blanks, is wider than
            // the label. For example, a 60-character token in a 200 px label may be split; a short
            // word may not.
            EXPECT_GT(metrics.horizontalAdvance(piece.trimmed()), label->contentsRect().width())
                << name << ": broke " << piece.toStdString();
        }
        // A label whose left edge lies within the first sidebar_width pixels of the window counts
        // as part of the sidebar. It must end by the sidebar's right edge.
        const int left = label->mapTo(top, QPoint(0, 0)).x();
        if (left < sidebar_width) {
            EXPECT_LE(left + label->width(), sidebar_width) << name;
        }
    }
}

// The inbox in the states an agent meets, in both themes and in English and German (whose
// labels are the longest).
TEST_F(Screens, InboxStatesInBothThemesAndLanguages) {
    // `change` edits a copy of the busy inbox into the state that is shown. `autostart` is passed
    // to the view beside it.
    struct Case {
        const char* name;
        std::function<void(Workspace&)> change;
        AutostartState autostart;
    };
    // Seven states × 2 themes × 2 languages give 28 screenshots.
    const Case cases[] = {
        {"open", [](Workspace&) {}, AutostartState::On},
        {"team-chat", [](Workspace& ws) { ws.panel = PanelKind::TeamChat; }, AutostartState::Off},
        {"notes",
         [](Workspace& ws) {
             ws.panel = PanelKind::Notes;
             ws.side_input = "Customer prefers e-mail";
         },
         AutostartState::Unknown},
        {"empty",
         [](Workspace& ws) {
             // Leaves no conversations, no counts, no selection and no detail, to show the inbox
             // with nothing in it.
             ws.conversations.clear();
             ws.counts = {};
             ws.selected_id.reset();
             ws.detail.reset();
         },
         AutostartState::Unknown},
        {"loading",
         [](Workspace& ws) {
             // The list has not loaded and the connection is still coming up. Team messages are
             // unset while the team chat panel is open.
             ws.list_loaded = false;
             ws.connection = ConnectionState::Connecting;
             ws.detail.reset();
             ws.team_messages.reset();
             ws.panel = PanelKind::TeamChat;
         },
         AutostartState::Unknown},
        {"sending",
         [](Workspace& ws) {
             ws.composer.text = "Here is the label for your return, and the invoice.";
             // Two outgoing files backed by zero-filled buffers of 88 000 and 1 572 864 (1.5 ×
             // 1024 × 1024) bytes. Only their sizes, names and types feed the view.
             ws.pending_files = {
                 files::Outgoing{.name = "return-label.pdf",
                                 .mime = "application/pdf",
                                 .bytes = std::make_shared<std::vector<std::uint8_t>>(88'000)},
                 files::Outgoing{.name = "invoice-48-1173.png",
                                 .mime = "image/png",
                                 .bytes = std::make_shared<std::vector<std::uint8_t>>(1'572'864)},
             };
             // Sending, a busy action, an offline connection and a FileTooLarge error all at once.
             ws.sending = true;
             ws.action_busy = true;
             ws.hidden_draft = "m5";
             ws.connection = ConnectionState::Offline;
             ws.error = i18n::Key::FileTooLarge;
         },
         AutostartState::On},
        {"long-texts",
         [](Workspace& ws) {
             // A display name of 5 × 1024 × 1024 = 5 242 880 letters with no blank, in the second
             // conversation row.
             ws.conversations[1].visitor->display_name = std::string(5 * 1024 * 1024, 'W');
             // A long name with blanks in the detail, which may wrap only at its spaces.
             ws.detail->visitor->display_name =
                 "Grace Brewster Murray Hopper, Rear Admiral, United States Navy, of the "
                 "Harvard Mark I, UNIVAC and COBOL teams, reached from the pricing page";
             // A visitor message holding a long URL, where the line-break rules allow breaks after
             // its slashes.
             auto m = test::message("m6", "VISITOR",
                                    "The tracking page says https://shop.example.com/orders/"
                                    "48-1173/tracking?session=7f3a9c1e5b2d4f60a8e7c3b1d9f2a6e4c8b0"
                                    "d1e3f5a7c9b2d4f6e8a0c2e4f6a8b0d2e4f6 and then nothing.",
                                    1);
             // Adds a newline and then 20 000 'x' characters. That line has no break opportunity
             // at all, so it may only be split because it is wider than its label.
             m.content = m.content.str() + "\n" + std::string(20'000, 'x');
             ws.detail->messages.push_back(m);
             ws.hidden_draft = "m5";
         },
         AutostartState::Unknown},
    };
    // The case is the outer loop, so each state's four pictures come out one after another.
    for (const auto& c : cases) {
        for (bool dark : {false, true}) {
            for (auto lang : {Lang::English, Lang::German}) {
                const std::string name = std::string("inbox-") + c.name + "-" + theme_word(dark) +
                                         "-" + std::string(i18n::code(lang));
                SCOPED_TRACE(name);
                // Each run starts from a fresh busy inbox, so one case's edits never reach the
                // next.
                auto ws = test::busy_inbox();
                c.change(ws);
                Still program(workspace(lang, ws, c.autostart), dark);
                Window window(program);
                ASSERT_TRUE(window.runtime.screenshot(shot(name)));
                // A scroll box around a text (the draft) is no taller than the text's lines.
                for (const auto* area : window.runtime.window()->findChildren<QScrollArea*>()) {
                    // The same rule as on the sign-in card, applied to every visible scroll area
                    // whose content is a label.
                    const auto* label = qobject_cast<const QLabel*>(area->widget());
                    if (!area->isVisible() || !label) continue;
                    EXPECT_LE(area->height(), label->heightForWidth(area->viewport()->width()))
                        << label->text().left(40).toStdString();
                }
                // Checks every wrapped label in the whole window, including those in the sidebar.
                expect_words_kept_whole(window.runtime.window());
            }
        }
    }
}

// The error line's longest notes, that a reply or a team message or note may have arrived, wrap
// inside the sidebar in every language and theme, beside what they are about.
TEST_F(Screens, TheNotesThatAChangeMayHaveArrivedFitTheSidebarInEveryLanguage) {
    struct Case {
        const char* name;
        i18n::Key key;
    };
    // Two notes: one about a reply, and one about a team post or note.
    const Case cases[] = {{"reply", i18n::Key::ReplyMayHaveArrived},
                          {"post", i18n::Key::PostMayHaveArrived}};
    // 2 notes × 2 themes × 4 languages give sixteen screenshots.
    for (const auto& c : cases) {
        for (bool dark : {false, true}) {
            for (auto lang : {Lang::English, Lang::Turkish, Lang::German, Lang::Spanish}) {
                const std::string name = std::string("inbox-") + c.name + "-may-have-arrived-" +
                                         theme_word(dark) + "-" + std::string(i18n::code(lang));
                SCOPED_TRACE(name);
                auto ws = test::busy_inbox();
                // A reply note goes with a draft in the composer. A post note goes with the Notes
                // panel open and text in its input.
                if (c.key == i18n::Key::ReplyMayHaveArrived) {
                    ws.composer.text = "Your parcel left our warehouse today.";
                } else {
                    ws.panel = PanelKind::Notes;
                    ws.side_input = "Refund asked for twice, checking with billing";
                }
                // Setting the key as the workspace error is what puts the note on screen.
                ws.error = c.key;
                Still program(workspace(lang, ws, AutostartState::On), dark);
                Window window(program);
                ASSERT_TRUE(window.runtime.screenshot(shot(name)));
                // The expected text is the translation for this language, and the label is found
                // by exact equality. If several labels match, the last one in the child list is
                // checked.
                const auto note = QString::fromUtf8(i18n::t(lang, c.key));
                const QLabel* shown = nullptr;
                for (const auto* label : window.runtime.window()->findChildren<QLabel*>())
                    if (label->isVisible() && label->text() == note) shown = label;
                ASSERT_NE(shown, nullptr);
                const QRect room = shown->contentsRect();
                // 1 << 20 = 1 048 576 px of height, so nothing is clipped while measuring. The
                // result is the size the text takes when wrapped at the label's width.
                const QRect laid = shown->fontMetrics().boundingRect(
                    QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, shown->text());
                EXPECT_LE(laid.width(), room.width());
                // A wrapped height taller than the label means lines past the bottom are not
                // shown.
                EXPECT_LE(laid.height(), room.height()) << "the note is cut off";
                // The note's right edge, in window coordinates, must stay within sidebar_width.
                EXPECT_LE(shown->mapTo(window.runtime.window(), QPoint(0, 0)).x() + shown->width(),
                          sidebar_width);
            }
        }
    }
}

// Names, sites, previews and file names from the service stay on one line, cut with "…" where
// they do not fit: every conversation row is as high as every other, and a long name without
// blanks neither breaks nor pushes the header or a chip past its pane.
TEST_F(Screens, OneLineTextsFromTheServiceStayOnOneLine) {
    // 150 'W's with no break opportunity, far wider than any pane.
    const std::string word(150, 'W');
    for (bool dark : {false, true}) {
        for (auto lang : {Lang::English, Lang::German}) {
            const std::string name = std::string("inbox-one-line-") + theme_word(dark) + "-" +
                                     std::string(i18n::code(lang));
            SCOPED_TRACE(name);
            auto ws = test::busy_inbox();
            // The long word goes into the first row's name and site, the detail's name, an
            // attachment of 1536 bytes and an outgoing file of 1 572 864 bytes.
            ws.conversations[0].visitor->display_name = "Grace" + word;
            ws.conversations[0].visitor->site->name = "shop" + word + ".example.com";
            ws.detail->visitor->display_name = "Grace" + word;
            ws.detail->messages[1].attachments.push_back(
                test::attachment("a3", "scan" + word + ".pdf", 1536));
            ws.pending_files = {
                files::Outgoing{.name = "invoice" + word + ".png",
                                .mime = "image/png",
                                .bytes = std::make_shared<std::vector<std::uint8_t>>(1'572'864)}};
            Still program(workspace(lang, ws, AutostartState::On), dark);
            Window window(program);
            ASSERT_TRUE(window.runtime.screenshot(shot(name)));
            QWidget* top = window.runtime.window();

            // The rows' heights: one line each of name, preview and site, whatever their length.
            std::vector<int> rows;
            for (const auto* label : top->findChildren<QLabel*>()) {
                // What the eye sees: no break opportunities, no isolate marks.
                const QString text =
                    label->text().remove(QChar(0x200B)).remove(QChar(0x2068)).remove(QChar(0x2069));
                // Matched against the label's full text, which still holds all 150 letters even
                // where the drawing is cut.
                const bool long_text = text.contains(QString::fromStdString(word));
                if (long_text && label->isVisible()) {
                    // Under 1.5 line spacings means the label is one line high.
                    EXPECT_LT(label->height(), 1.5 * label->fontMetrics().lineSpacing())
                        << text.left(20).toStdString();
                    // The right edge must stay within the window. For a label that starts in the
                    // sidebar, it must also stay within the sidebar.
                    const int right = label->mapTo(top, QPoint(label->width(), 0)).x();
                    EXPECT_LE(right, top->width()) << text.left(20).toStdString();
                    if (label->mapTo(top, QPoint(0, 0)).x() < sidebar_width) {
                        EXPECT_LE(right, sidebar_width) << text.left(20).toStdString();
                    }
                }
                // The row is the third ancestor of its name label. If that ancestor is not a
                // button, as for other labels with these texts, nothing is pushed.
                if (text == QStringLiteral("Alan Turing") ||
                    text.startsWith(QStringLiteral("GraceWWW"))) {
                    if (auto* row = qobject_cast<QAbstractButton*>(
                            label->parentWidget()->parentWidget()->parentWidget()))
                        rows.push_back(row->height());
                }
            }
            // Exactly one ordinary row (Alan Turing) and one row with the long name must be found.
            // Their heights must then be equal.
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0], rows[1]);
            // The file chips keep their sizes in sight.
            for (const char* end : {"\u00B7 2 KB", "\u00B7 1.5 MB  \u00D7"}) {
                bool found = false;
                for (const auto* label : top->findChildren<toolkit::qt::LabelWidget*>())
                    found |= label->isVisible() && label->shown().endsWith(QString::fromUtf8(end));
                EXPECT_TRUE(found) << end;
            }
        }
    }
}

// Tiling window managers may give the window less than its minimum size: the inbox then keeps
// the sidebar's width and lets the chat pane (and the side panel after it) shrink and be cut off
// at the window's edge, and nothing laid out side by side or one under another overlaps.
TEST_F(Screens, BelowItsMinimumSizeTheInboxClipsInsteadOfOverlapping) {
    struct Case {
        const char* name;
        // Window sizes to force, all of them possibly below the inbox's minimum.
        int width, height;
    };
    const Case cases[] = {{"900x600", 900, 600}, {"640x420", 640, 420}, {"420x300", 420, 300}};
    for (bool dark : {false, true}) {
        for (auto lang : {Lang::English, Lang::German}) {
            for (const auto& c : cases) {
                const std::string name = std::string("inbox-small-") + c.name + "-" +
                                         theme_word(dark) + "-" + std::string(i18n::code(lang));
                SCOPED_TRACE(name);
                auto ws = test::busy_inbox();
                ws.panel = PanelKind::TeamChat;
                Still program(workspace(lang, ws, AutostartState::On), dark);
                Window window(program);
                QWidget* top = window.runtime.window();
                // Lowering the minimum first lets resize go below what the layouts ask for. The
                // ASSERT then confirms the width was applied.
                top->setMinimumSize(1, 1);
                top->resize(c.width, c.height);
                window.runtime.process_events();
                ASSERT_EQ(top->width(), c.width);
                ASSERT_TRUE(window.runtime.screenshot(shot(name)));

                // The three panes are found by id. A missing pane stops the case before any
                // geometry is read.
                QWidget* side = window.runtime.find(sidebar_id);
                QWidget* chat = window.runtime.find(chat_pane_id);
                QWidget* panel = window.runtime.find(side_panel_id);
                ASSERT_TRUE(side && chat && panel);
                // The sidebar keeps exactly sidebar_width at every size; only the panes after it
                // give way.
                EXPECT_EQ(side->width(), sidebar_width);
                auto left = [&](QWidget* w) { return w->mapTo(top, QPoint(0, 0)).x(); };
                // "< left + 1" means "≤ left". A sidebar at x 0 of width w lets the chat pane
                // start at x w or later, and the chat pane likewise ends where the side panel
                // begins or earlier.
                EXPECT_LT(left(side) + side->width(), left(chat) + 1);
                EXPECT_LT(left(chat) + chat->width(), left(panel) + 1);
                // No two widgets that one layout places overlap, anywhere in the window.
                for (QWidget* parent : top->findChildren<QWidget*>()) {
                    QLayout* layout = parent->layout();
                    if (!layout || !parent->isVisible()) continue;
                    std::vector<QWidget*> placed;
                    for (int i = 0; i < layout->count(); ++i) {
                        QWidget* w = layout->itemAt(i)->widget();
                        // Only direct widget items count. Hidden or zero-sized widgets take no
                        // room, so they cannot overlap.
                        if (w && w->isVisible() && !w->size().isEmpty()) placed.push_back(w);
                    }
                    for (std::size_t i = 0; i < placed.size(); ++i) {
                        for (std::size_t j = i + 1; j < placed.size(); ++j) {
                            // Geometries of children of one layout are in the same parent
                            // coordinates, so intersects compares them directly. The message names
                            // the parent and both children's classes.
                            EXPECT_FALSE(placed[i]->geometry().intersects(placed[j]->geometry()))
                                << parent->metaObject()->className() << " "
                                << parent->objectName().toStdString() << ": child " << i << " "
                                << placed[i]->metaObject()->className() << " and " << j << " "
                                << placed[j]->metaObject()->className();
                        }
                    }
                }
            }
        }
    }
}

// The four languages of the full checks below.
const Lang all_languages[] = {Lang::English, Lang::Turkish, Lang::German, Lang::Spanish};

// The four filter buttons, two rows of two in reading order, keep each label and its count on one
// line inside the sidebar in every language, with counts of three digits; the current filter's
// button has the primary fill and the others the quiet one.
TEST_F(Screens, FilterButtonsKeepLabelAndCountOnOneLine) {
    struct Tab {
        i18n::Key key;
        std::uint32_t count;
        StatusFilter filter;
    };
    // Three-digit counts, the widest shown, so each label has its longest form.
    const Tab tabs[] = {{i18n::Key::FilterAll, 400, StatusFilter::All},
                        {i18n::Key::FilterActive, 150, StatusFilter::Active},
                        {i18n::Key::FilterWaiting, 130, StatusFilter::Waiting},
                        {i18n::Key::FilterClosed, 120, StatusFilter::Closed}};
    for (bool dark : {false, true}) {
        for (auto lang : all_languages) {
            const std::string name =
                std::string("filters-") + theme_word(dark) + "-" + std::string(i18n::code(lang));
            SCOPED_TRACE(name);
            auto ws = test::busy_inbox();
            // The counts match the tabs, so each label reads "<translated name> <count>".
            ws.counts = {.total = 400, .active = 150, .waiting = 130, .closed = 120};
            // With Waiting current, the third button must show the primary fill and the other
            // three the quiet one.
            ws.filter = StatusFilter::Waiting;
            Still program(workspace(lang, ws, AutostartState::On), dark);
            Window window(program);
            ASSERT_TRUE(window.runtime.screenshot(shot(name)));
            const QImage image = saved(shot(name));
            QWidget* top = window.runtime.window();
            const Theme& t = theme(dark);
            std::vector<QRect> places;
            for (const Tab& tab : tabs) {
                const QString text = QString::fromStdString(std::string(i18n::t(lang, tab.key)) +
                                                            " " + std::to_string(tab.count));
                toolkit::qt::LabelWidget* label = nullptr;
                // Found by exact text. If several labels match, the last one in the child list is
                // used.
                for (auto* l : top->findChildren<toolkit::qt::LabelWidget*>())
                    if (l->isVisible() && l->text() == text) label = l;
                ASSERT_TRUE(label) << text.toStdString();
                // The label's own layout must give a single line, and its height must stay under
                // 1.5 line spacings.
                EXPECT_EQ(label->lines().lines.size(), 1u) << text.toStdString();
                EXPECT_LT(label->height(), 1.5 * label->fontMetrics().lineSpacing())
                    << text.toStdString();
                // The button is the label's direct parent; its rectangle in window coordinates is
                // kept for the order checks.
                QWidget* button = label->parentWidget();
                const QRect place(button->mapTo(top, QPoint(0, 0)), button->size());
                EXPECT_GE(place.left(), 16) << text.toStdString();
                // QRect::right() is left + width − 1, so +1 gives the true right edge. That edge
                // must sit at least 16 px inside the sidebar, as the left edge must sit at least
                // 16 px from the window.
                EXPECT_LE(place.right() + 1, sidebar_width - 16) << text.toStdString();
                // Beside the label, inside the button: its fill.
                const auto status = toolkit::ButtonStatus::Active;
                // The expected colour is the style's background for ButtonStatus::Active, taken
                // from primary_button for the current filter and from quiet_button otherwise.
                const auto fill = tab.filter == ws.filter ? primary_button(t, status).background
                                                          : quiet_button(t, status).background;
                // A style may have no fill. The ASSERT stops the case before that empty value is
                // read.
                ASSERT_TRUE(fill);
                // 4 px in from the button's left edge, at its vertical centre, lies beside the
                // label on the fill, read from the saved screenshot.
                const QColor seen = image.pixelColor(place.left() + 4, place.center().y());
                EXPECT_TRUE(near(seen, drawn(*fill)))
                    << text.toStdString() << " " << seen.name().toStdString();
                places.push_back(place);
            }
            // All and Active on the first row, Waiting and Closed on the second.
            EXPECT_EQ(places[0].top(), places[1].top());
            EXPECT_LT(places[0].right(), places[1].left());
            EXPECT_EQ(places[2].top(), places[3].top());
            EXPECT_LT(places[2].right(), places[3].left());
            EXPECT_GT(places[2].top(), places[0].bottom());
        }
    }
}

// A thread with long words and emoji (a skin tone, a flag, a family), a row whose name and
// preview hold emoji.
Workspace words_and_emoji_inbox() {
    // Edits the second conversation and two messages of the busy inbox. Tests use the result as is
    // or copy it.
    auto ws = test::busy_inbox();
    // "Zoë" followed by U+1F44B, a waving hand, with U+1F3FD, a skin-tone modifier.
    ws.conversations[1].visitor->display_name = "Zo\u00EB \U0001F44B\U0001F3FD";
    // The row's preview text comes from its last message, which starts with U+1F389 and ends with
    // the regional-indicator pair U+1F1E9 U+1F1EA.
    ws.conversations[1].last_message->content =
        "\U0001F389 Danke! Sch\u00F6ne Gr\u00FC\u00DFe aus K\u00F6ln \U0001F1E9\U0001F1EA";
    // A long German sentence with compound words and a URL with a long token, so breaks after
    // slashes and whole words both occur.
    ws.detail->messages[1].content =
        "Hallo! Meine R\u00FCcksendebest\u00E4tigung ist noch nicht angekommen. Ist die "
        "R\u00FCcksendung schon abgeschlossen? Die Sendungsverfolgung zeigt "
        "https://shop.example.com/returns/48-1173/status?token=7f3a9c1e5b2d4f60a8e7c3b1d9f2a6e4";
    // Emoji followed by a family of three people joined by U+200D, and a very long compound word.
    // That word can only be split because it is wider than the line.
    ws.detail->messages[4].content =
        "Bis morgen \U0001F44B\U0001F3FD \U0001F1E9\U0001F1EA "
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F389 Ist meine "
        "R\u00FCcksendebest\u00E4tigung dann auch abgeschlossen? Gr\u00FC\u00DFe aus "
        "Donaudampfschifffahrtsgesellschaftskapit\u00E4nsm\u00FCtzenhausen";
    return ws;
}

// Emoji draw in colour, not as empty boxes: in a conversation row's name and preview (the
// notification preview of its last message) and in a bubble.
TEST_F(Screens, EmojiDrawInColour) {
    // One screenshot per theme, in German, of the inbox with emoji.
    for (bool dark : {false, true}) {
        const std::string name = std::string("emoji-") + theme_word(dark);
        SCOPED_TRACE(name);
        Still program(workspace(Lang::German, words_and_emoji_inbox(), AutostartState::On), dark);
        Window window(program);
        ASSERT_TRUE(window.runtime.screenshot(shot(name)));
        QWidget* top = window.runtime.window();
        // The three texts find the row's name, the row's preview and the bubble; the last visible
        // label containing each is used.
        for (const char* part : {"Zo\u00EB", "Danke!", "Bis morgen"}) {
            SCOPED_TRACE(part);
            QLabel* label = nullptr;
            for (auto* l : top->findChildren<QLabel*>())
                if (l->isVisible() && l->text().contains(QString::fromUtf8(part))) label = l;
            ASSERT_TRUE(label);
            // Grabs just the label's rectangle from the live window, not from the saved file.
            const QImage image =
                top->grab(QRect(label->mapTo(top, QPoint(0, 0)), label->size())).toImage();
            // Warm colours (skin, the flag's red and gold, the party popper) appear nowhere in
            // the themes' texts and fills: only a colour emoji brings them.
            int warm = 0;
            // Counts pixels whose hue is at most 70 or at least 340, with saturation above 100 and
            // value above 120 (both 0..255). Grey pixels report hue −1, but their saturation of 0
            // keeps them out.
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    const int hue = c.hsvHue();
                    if ((hue <= 70 || hue >= 340) && c.hsvSaturation() > 100 && c.value() > 120)
                        ++warm;
                }
            }
            // At least 20 such pixels means colour glyphs were drawn. Empty boxes or monochrome
            // glyphs in theme colours would not reach this count.
            EXPECT_GE(warm, 20);
        }
    }
}

// The inbox at its minimum size and larger, in every language, with and without the side panel:
// the composer shows its placeholder on one line, the draft's text keeps a readable width (its
// buttons go below it where the pane is narrow), the side panel's input shows its placeholder
// whole, every button stays inside its pane, and words are broken only where they must be.
TEST_F(Screens, AtEverySizeTheComposerDraftAndPanelInputKeepTheirRoom) {
    struct Size {
        int width, height;
    };
    // Four window sizes. 1080×620 is the smallest, where screenshots are taken.
    const Size sizes[] = {{1080, 620}, {1180, 780}, {1320, 820}, {1600, 900}};
    // No side panel, the team chat or the notes panel.
    const std::optional<PanelKind> panels[] = {std::nullopt, PanelKind::TeamChat, PanelKind::Notes};
    const auto ws_shown = words_and_emoji_inbox();
    // The draft text expected on screen, taken once from the shown workspace.
    const auto draft_text = QString::fromStdString(draft(ws_shown)->text);
    for (bool dark : {false, true}) {
        for (auto lang : all_languages) {
            for (const Size& size : sizes) {
                const bool smallest = size.width == 1080;
                // The dark theme only where a screenshot is taken: the layout is the same.
                if (dark && !smallest) continue;
                for (const auto& panel : panels) {
                    // The file name gets no suffix without a panel, and "-team-chat" or "-notes"
                    // with one.
                    const std::string panel_name = !panel                          ? ""
                                                   : *panel == PanelKind::TeamChat ? "-team-chat"
                                                                                   : "-notes";
                    const std::string name = std::string("inbox-minimum") + panel_name + "-" +
                                             theme_word(dark) + "-" + std::string(i18n::code(lang));
                    SCOPED_TRACE(name + " at " + std::to_string(size.width) + "x" +
                                 std::to_string(size.height));
                    // Each run copies the workspace, so setting the panel never changes the shared
                    // one.
                    auto ws = ws_shown;
                    ws.panel = panel;
                    Still program(workspace(lang, ws, AutostartState::On), dark);
                    Window window(program);
                    QWidget* top = window.runtime.window();
                    // The minimum is left as it is here. If a requested width were below the
                    // window's minimum the ASSERT would fail, so every size must be one the window
                    // accepts.
                    top->resize(size.width, size.height);
                    window.runtime.process_events();
                    ASSERT_EQ(top->width(), size.width);
                    if (smallest) {
                        ASSERT_TRUE(window.runtime.screenshot(shot(name)));
                    }

                    auto right_of = [&](QWidget* w) {
                        return w->mapTo(top, QPoint(w->width(), 0)).x();
                    };
                    QWidget* chat = window.runtime.find(chat_pane_id);
                    ASSERT_TRUE(chat);
                    auto* editor = window.runtime.find_as<QTextEdit>(composer_id);
                    ASSERT_TRUE(editor);
                    // The placeholder's full one-line advance, rounded up, must fit the editor's
                    // viewport. Otherwise it would be cut or wrapped.
                    const qreal words =
                        QFontMetricsF(editor->font()).horizontalAdvance(editor->placeholderText());
                    EXPECT_GE(editor->viewport()->width(), std::ceil(words))
                        << "composer placeholder cut or wrapped";
                    // The attach and send buttons must end at or before the chat pane's right
                    // edge.
                    for (const char* id : {attach_button_id, send_button_id}) {
                        QWidget* button = window.runtime.find(id);
                        ASSERT_TRUE(button) << id;
                        EXPECT_LE(right_of(button), right_of(chat)) << id;
                    }

                    toolkit::qt::LabelWidget* draft_label = nullptr;
                    // The draft label is found by its exact text. It must stay at least 240 px
                    // wide even when its buttons move below it.
                    for (auto* l : top->findChildren<toolkit::qt::LabelWidget*>())
                        if (l->isVisible() && l->text() == draft_text) draft_label = l;
                    ASSERT_TRUE(draft_label);
                    EXPECT_GE(draft_label->width(), 240) << "the draft is squeezed";
                    // For each Hide and Use draft label that is shown, its button ends at least 16
                    // px inside the chat pane and the label stays one line high. If neither text
                    // is shown, nothing is checked here.
                    for (auto key : {i18n::Key::HideDraft, i18n::Key::UseDraft}) {
                        const QString text = QString::fromUtf8(i18n::t(lang, key).data());
                        for (auto* l : top->findChildren<QLabel*>()) {
                            if (!l->isVisible() || l->text() != text) continue;
                            EXPECT_LE(right_of(l->parentWidget()), right_of(chat) - 16)
                                << text.toStdString();
                            EXPECT_LT(l->height(), 1.5 * l->fontMetrics().lineSpacing());
                        }
                    }

                    if (panel) {
                        auto* input = window.runtime.find_as<QLineEdit>("side-input");
                        ASSERT_TRUE(input);
                        // Rebuilds the style option the way the line edit fills it. The style then
                        // reports the rectangle available for text.
                        QStyleOptionFrame option;
                        option.initFrom(input);
                        option.rect = input->rect();
                        option.lineWidth = input->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, input);
                        const QRect contents = input->style()->subElementRect(
                            QStyle::SE_LineEditContents, &option, input);
                        const QMargins margins = input->textMargins();
                        // A line edit keeps 2 pixels on each side of its text.
                        const int room = contents.width() - margins.left() - margins.right() - 4;
                        // The placeholder must fit that width whole, rounded up.
                        const qreal placeholder = QFontMetricsF(input->font())
                                                      .horizontalAdvance(input->placeholderText());
                        EXPECT_GE(room, std::ceil(placeholder)) << "side input placeholder cut";
                        // The panel's add button must end inside the window.
                        QWidget* add = window.runtime.find("side-add");
                        ASSERT_TRUE(add);
                        EXPECT_LE(right_of(add), top->width());
                    }
                    // Applies the break rules to every wrapped label at this size, in this panel
                    // and language.
                    expect_words_kept_whole(top);
                }
            }
        }
    }
}

} // namespace
} // namespace bv::ui
