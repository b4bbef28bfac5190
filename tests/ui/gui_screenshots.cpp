// Renders the start screen, the sign-in card and a gallery of the views' styles in both themes
// with the real renderer, saves each under build/screenshots/ for review, and checks what the
// pictures and widgets must show.

#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/qt/runtime.hpp"
#include "toolkit/qt/widgets.hpp"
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
    void TearDown() override { dir_.reset(); }

private:
    std::unique_ptr<bv::test::TempDir> dir_;
};
[[maybe_unused]] const auto* const qt_home = ::testing::AddGlobalTestEnvironment(new QtHome);

// A program that shows one fixed tree and records what its controls send.
class Still : public toolkit::Program {
public:
    Still(Element tree, bool dark) : tree_(std::move(tree)), dark_(dark) {}
    toolkit::Task update(const Payload& message) override {
        received.push_back(message);
        return toolkit::Task::none();
    }
    Element view() const override { return tree_; }
    std::string title() const override { return title_text; }
    toolkit::Theme theme() const override { return ui::theme(dark_); }
    std::vector<toolkit::Subscription> subscriptions() const override { return {}; }

    std::vector<Payload> received;
    std::string title_text = product_name;

private:
    Element tree_;
    bool dark_;
};

Payload no_command(const Payload&) {
    return {};
}

std::filesystem::path shot(const std::string& name) {
    return std::filesystem::path(BV_SCREENSHOT_DIR) / (name + ".png");
}

const char* theme_word(bool dark) {
    return dark ? "dark" : "light";
}

// A shown window over `program`, with its first view rendered.
struct Window {
    explicit Window(Still& program) : runtime(program, no_command) {
        toolkit::Runtime::application();
        runtime.start(toolkit::Task::none());
        runtime.process_events();
    }
    toolkit::Runtime runtime;
};

QImage saved(const std::filesystem::path& file) {
    QImage image(QString::fromStdString(file.string()));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The 8-bit colour a theme colour is drawn with.
QColor drawn(toolkit::Color c) {
    return QColor::fromRgbF(c.r, c.g, c.b);
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

class Screens : public ::testing::Test {
protected:
    static void SetUpTestSuite() { toolkit::Runtime::application(); }
};

TEST_F(Screens, StartScreenInBothThemesAndLanguages) {
    for (bool dark : {false, true}) {
        for (auto lang : {Lang::English, Lang::Turkish}) {
            const std::string name =
                std::string("start-") + theme_word(dark) + "-" + std::string(i18n::code(lang));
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
    struct Case {
        const char* name;
        Login login;
        bool pressable;
    };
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
    for (bool dark : {false, true}) {
        for (auto lang : {Lang::English, Lang::Turkish}) {
            for (const auto& c : cases) {
                const std::string name = std::string("sign-in-") + c.name + "-" + theme_word(dark) +
                                         "-" + std::string(i18n::code(lang));
                SCOPED_TRACE(name);
                Still program(sign_in(lang, c.login), dark);
                Window window(program);
                auto* button = window.runtime.find_as<QAbstractButton>(sign_in_button_id);
                auto* email = window.runtime.find_as<QLineEdit>(email_input_id);
                auto* password = window.runtime.find_as<QLineEdit>(password_input_id);
                ASSERT_TRUE(button && email && password);
                EXPECT_EQ(button->isEnabled(), c.pressable);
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
                EXPECT_EQ(program.received.empty(), c.login.busy);
            }
        }
    }
}

TEST_F(Screens, SignInCardSendsTypedTextAndEnter) {
    Still program(sign_in(Lang::English, Login{}), false);
    Window window(program);
    ASSERT_TRUE(window.runtime.type(email_input_id, "a"));
    ASSERT_TRUE(window.runtime.press_key(password_input_id, Qt::Key_Return));
    ASSERT_TRUE(window.runtime.process_until([&] { return program.received.size() >= 2; }));
    EXPECT_EQ(program.received[0], Payload(Message{Message::EmailChanged{"a"}}));
    EXPECT_EQ(program.received.back(), Payload(Message{Message::SubmitSignIn{}}));
}

// Every style of the views side by side, with labels.
Element gallery() {
    const Payload noop = Message{Message::Noop{}};
    auto label = [](std::string text) -> Element {
        return toolkit::Text{.content = std::move(text), .size = 13};
    };
    auto box = [&](std::string text, toolkit::ContainerStyleFn style, toolkit::Padding padding) {
        return toolkit::Container{
            .child = label(std::move(text)), .padding = padding, .style = std::move(style)};
    };
    auto dot = [](toolkit::ContainerStyleFn style) -> Element {
        return toolkit::Container{
            .width = Length::fixed(8), .height = Length::fixed(8), .style = std::move(style)};
    };
    auto badge = []() -> Element {
        toolkit::Text count{.content = "12", .size = 11};
        count.style = [](const Theme&) { return TextStyle{toolkit::white}; };
        return toolkit::Container{
            .child = std::move(count), .padding = toolkit::Padding(1, 7), .style = unread_badge};
    };
    auto button = [&](std::string id, std::string text, toolkit::ButtonStyleFn style,
                      bool enabled) -> Element {
        toolkit::Button b{.child = label(std::move(text)),
                          .padding = toolkit::Padding(6, 12),
                          .style = std::move(style)};
        if (enabled) b.on_press = noop;
        return Element(std::move(b)).with_id(std::move(id));
    };
    auto conversation = [&](std::string id, Element child, bool selected) -> Element {
        toolkit::Button b{.child = std::move(child),
                          .padding = toolkit::Padding(10, 12),
                          .width = Length::fill(),
                          .style = row_button(selected),
                          .on_press = noop};
        return Element(std::move(b)).with_id(std::move(id));
    };
    auto row = [](std::vector<Element> children) -> Element {
        return toolkit::Row{
            .children = std::move(children), .spacing = 14, .align_y = Align::Center};
    };
    auto column = [](std::vector<Element> children, float spacing, float width) -> Element {
        return toolkit::Column{
            .children = std::move(children), .spacing = spacing, .width = Length::fixed(width)};
    };

    std::vector<Element> rows;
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
    Element team = toolkit::Container{
        .child = box("A message from the agent's side", bubble_style(true), {10, 14}),
        .width = Length::fill(),
        .align_x = Align::End};
    rows.push_back(
        column({std::move(team), box("A message from the visitor", bubble_style(false), {10, 14})},
               8, 560));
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
    rows.push_back(column({conversation("row-selected", label("row_button selected"), true),
                           conversation("row-badge", std::move(with_badge), false),
                           conversation("row", label("row_button not selected"), false)},
                          4, 340));
    toolkit::Text secondary{.content = "panel::secondary", .size = 13};
    secondary.style = panel::secondary;
    toolkit::Text danger{.content = "danger text", .size = 13};
    danger.style = toolkit::styles::danger_text;
    rows.push_back(row({label("default text"), std::move(secondary), std::move(danger)}));
    return toolkit::Container{
        .child = toolkit::Column{.children = std::move(rows), .spacing = 18, .padding = 24},
        .width = Length::fill(),
        .height = Length::fill()};
}

TEST_F(Screens, GalleryOfStylesInBothThemes) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(theme_word(dark));
        Still program(gallery(), dark);
        Window window(program);
        const auto plain = shot(std::string("styles-") + theme_word(dark));
        const auto hovered = shot(std::string("styles-hover-row-") + theme_word(dark));
        ASSERT_TRUE(window.runtime.screenshot(plain));
        EXPECT_FALSE(window.runtime.find("quiet-off")->isEnabled());
        EXPECT_FALSE(window.runtime.find("primary-off")->isEnabled());
        ASSERT_TRUE(window.runtime.hover("row"));
        window.runtime.process_events();
        ASSERT_TRUE(window.runtime.screenshot(hovered));

        // An unselected row has no fill of its own until the pointer is on it.
        QWidget* row = window.runtime.find("row");
        const QPoint inside = row->mapTo(window.runtime.window(), QPoint(6, row->height() / 2));
        const auto& shades = theme(dark).extended.background;
        EXPECT_TRUE(near(saved(plain).pixelColor(inside), drawn(shades.base.color)));
        EXPECT_TRUE(near(saved(hovered).pixelColor(inside), drawn(shades.weak.color)));
    }
}

// The inbox in the states an agent meets, in both themes and in English and German (whose
// labels are the longest).
TEST_F(Screens, InboxStatesInBothThemesAndLanguages) {
    struct Case {
        const char* name;
        std::function<void(Workspace&)> change;
        AutostartState autostart;
    };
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
             ws.conversations.clear();
             ws.counts = {};
             ws.selected_id.reset();
             ws.detail.reset();
         },
         AutostartState::Unknown},
        {"loading",
         [](Workspace& ws) {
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
             ws.pending_files = {
                 files::Outgoing{.name = "return-label.pdf",
                                 .mime = "application/pdf",
                                 .bytes = std::make_shared<std::vector<std::uint8_t>>(88'000)},
                 files::Outgoing{.name = "invoice-48-1173.png",
                                 .mime = "image/png",
                                 .bytes = std::make_shared<std::vector<std::uint8_t>>(1'572'864)},
             };
             ws.sending = true;
             ws.action_busy = true;
             ws.hidden_draft = "m5";
             ws.connection = ConnectionState::Offline;
             ws.error = i18n::Key::FileTooLarge;
         },
         AutostartState::On},
        {"long-texts",
         [](Workspace& ws) {
             ws.conversations[1].visitor->display_name = std::string(5 * 1024 * 1024, 'W');
             ws.detail->visitor->display_name =
                 "Grace Brewster Murray Hopper, Rear Admiral, United States Navy, of the "
                 "Harvard Mark I, UNIVAC and COBOL teams, reached from the pricing page";
             auto m = test::message("m6", "VISITOR",
                                    "The tracking page says https://shop.example.com/orders/"
                                    "48-1173/tracking?session=7f3a9c1e5b2d4f60a8e7c3b1d9f2a6e4c8b0"
                                    "d1e3f5a7c9b2d4f6e8a0c2e4f6a8b0d2e4f6 and then nothing.",
                                    1);
             m.content = m.content.str() + "\n" + std::string(20'000, 'x');
             ws.detail->messages.push_back(m);
             ws.hidden_draft = "m5";
         },
         AutostartState::Unknown},
    };
    for (const auto& c : cases) {
        for (bool dark : {false, true}) {
            for (auto lang : {Lang::English, Lang::German}) {
                const std::string name = std::string("inbox-") + c.name + "-" + theme_word(dark) +
                                         "-" + std::string(i18n::code(lang));
                SCOPED_TRACE(name);
                auto ws = test::busy_inbox();
                c.change(ws);
                Still program(workspace(lang, ws, c.autostart), dark);
                Window window(program);
                ASSERT_TRUE(window.runtime.screenshot(shot(name)));
                // A scroll box around a text (the draft) is no taller than the text's lines.
                for (const auto* area : window.runtime.window()->findChildren<QScrollArea*>()) {
                    const auto* label = qobject_cast<const QLabel*>(area->widget());
                    if (!area->isVisible() || !label) continue;
                    EXPECT_LE(area->height(), label->heightForWidth(area->viewport()->width()))
                        << label->text().left(40).toStdString();
                }
                // No text from the service runs past its label: a long word breaks, and the
                // label stays inside its column (a long name inside the sidebar).
                for (const auto* label : window.runtime.window()->findChildren<QLabel*>()) {
                    if (!label->isVisible() || !label->wordWrap()) continue;
                    const QRect room = label->contentsRect();
                    const QRect laid = label->fontMetrics().boundingRect(
                        QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, label->text());
                    EXPECT_LE(laid.width(), room.width()) << label->text().left(40).toStdString();
                    const int left = label->mapTo(window.runtime.window(), QPoint(0, 0)).x();
                    if (left < sidebar_width) {
                        EXPECT_LE(left + label->width(), sidebar_width)
                            << label->text().left(40).toStdString();
                    }
                }
            }
        }
    }
}

// Names, sites, previews and file names from the service stay on one line, cut with "…" where
// they do not fit: every conversation row is as high as every other, and a long name without
// blanks neither breaks nor pushes the header or a chip past its pane.
TEST_F(Screens, OneLineTextsFromTheServiceStayOnOneLine) {
    const std::string word(150, 'W');
    for (bool dark : {false, true}) {
        for (auto lang : {Lang::English, Lang::German}) {
            const std::string name = std::string("inbox-one-line-") + theme_word(dark) + "-" +
                                     std::string(i18n::code(lang));
            SCOPED_TRACE(name);
            auto ws = test::busy_inbox();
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
                const QString text = label->text().remove(QChar(0x200B));
                const bool long_text = text.contains(QString::fromStdString(word));
                if (long_text && label->isVisible()) {
                    EXPECT_LT(label->height(), 1.5 * label->fontMetrics().lineSpacing())
                        << text.left(20).toStdString();
                    const int right = label->mapTo(top, QPoint(label->width(), 0)).x();
                    EXPECT_LE(right, top->width()) << text.left(20).toStdString();
                    if (label->mapTo(top, QPoint(0, 0)).x() < sidebar_width) {
                        EXPECT_LE(right, sidebar_width) << text.left(20).toStdString();
                    }
                }
                if (label->text() == QStringLiteral("Alan Turing") ||
                    text.startsWith(QStringLiteral("GraceWWW"))) {
                    if (auto* row = qobject_cast<QAbstractButton*>(
                            label->parentWidget()->parentWidget()->parentWidget()))
                        rows.push_back(row->height());
                }
            }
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
                top->setMinimumSize(1, 1);
                top->resize(c.width, c.height);
                window.runtime.process_events();
                ASSERT_EQ(top->width(), c.width);
                ASSERT_TRUE(window.runtime.screenshot(shot(name)));

                QWidget* side = window.runtime.find(sidebar_id);
                QWidget* chat = window.runtime.find(chat_pane_id);
                QWidget* panel = window.runtime.find(side_panel_id);
                ASSERT_TRUE(side && chat && panel);
                EXPECT_EQ(side->width(), sidebar_width);
                auto left = [&](QWidget* w) { return w->mapTo(top, QPoint(0, 0)).x(); };
                EXPECT_LT(left(side) + side->width(), left(chat) + 1);
                EXPECT_LT(left(chat) + chat->width(), left(panel) + 1);
                // No two widgets that one layout places overlap, anywhere in the window.
                for (QWidget* parent : top->findChildren<QWidget*>()) {
                    QLayout* layout = parent->layout();
                    if (!layout || !parent->isVisible()) continue;
                    std::vector<QWidget*> placed;
                    for (int i = 0; i < layout->count(); ++i) {
                        QWidget* w = layout->itemAt(i)->widget();
                        if (w && w->isVisible() && !w->size().isEmpty()) placed.push_back(w);
                    }
                    for (std::size_t i = 0; i < placed.size(); ++i) {
                        for (std::size_t j = i + 1; j < placed.size(); ++j) {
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

// A filter button's label breaks onto a second line only when the four buttons cannot all fit
// on one line of the sidebar; when they cannot, only labels that must break do, and the row still
// stays inside the sidebar.
TEST_F(Screens, FilterLabelsBreakOnlyWhenTheFourCannotFit) {
    struct Case {
        const char* name;
        Lang lang;
        api::Counts counts;
    };
    const Case cases[] = {
        {"English, short counts", Lang::English, {4, 1, 2, 1}},
        {"English, two-digit counts", Lang::English, {40, 15, 13, 12}},
        {"Turkish, short counts", Lang::Turkish, {3, 1, 1, 1}},
        {"German, short counts", Lang::German, {0, 0, 0, 0}},
        {"Spanish, large counts", Lang::Spanish, {1200, 400, 300, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        ws.counts = c.counts;
        Still program(workspace(c.lang, ws, AutostartState::Unknown), false);
        Window window(program);
        const std::string labels[] = {
            std::string(i18n::t(c.lang, i18n::Key::FilterAll)) + " " +
                std::to_string(c.counts.total),
            std::string(i18n::t(c.lang, i18n::Key::FilterActive)) + " " +
                std::to_string(c.counts.active),
            std::string(i18n::t(c.lang, i18n::Key::FilterWaiting)) + " " +
                std::to_string(c.counts.waiting),
            std::string(i18n::t(c.lang, i18n::Key::FilterClosed)) + " " +
                std::to_string(c.counts.closed),
        };
        // One line of each label, the buttons' padding (10 a side) and the spacing (6) between
        // them, against the row's room: the sidebar less its padding (16 a side).
        double needed = 3 * 6;
        int broken = 0, right = 0;
        // Each button's width on one line and at its longest word, and whether it broke.
        std::vector<std::tuple<int, int, bool>> buttons;
        for (const auto& text : labels) {
            QLabel* label = nullptr;
            for (auto* l : window.runtime.window()->findChildren<QLabel*>()) {
                if (l->text() == QString::fromStdString(text)) label = l;
            }
            ASSERT_TRUE(label) << text;
            needed += std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())) + 20;
            const bool breaks = label->height() > 1.5 * label->fontMetrics().lineSpacing();
            if (breaks) ++broken;
            QWidget* button = label->parentWidget();
            buttons.emplace_back(button->sizeHint().width(), button->minimumSizeHint().width(),
                                 breaks);
            right = std::max(
                right, button->mapTo(window.runtime.window(), QPoint(button->width(), 0)).x());
        }
        const bool fits = needed <= sidebar_width - 32;
        if (fits) {
            EXPECT_EQ(broken, 0) << "needs " << needed;
        }
        // A broken label had to break: on one line, beside the other broken ones at their
        // longest words, the row would not fit.
        for (std::size_t b = 0; b < buttons.size(); ++b) {
            if (!std::get<2>(buttons[b])) continue;
            int row = 3 * 6;
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const auto& [one_line, least, breaks] = buttons[i];
                row += breaks && i != b ? least : one_line;
            }
            EXPECT_GT(row, sidebar_width - 32) << labels[b] << " broke with room on one line";
        }
        EXPECT_LE(right, sidebar_width - 16);
    }
}

} // namespace
} // namespace bv::ui
