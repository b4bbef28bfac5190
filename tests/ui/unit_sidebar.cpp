// The sidebar, the conversation rows and the side panel as element trees: what they show and
// which messages their controls send.

#include "core/message.hpp"
#include "core/state.hpp"
#include "notify/preview.hpp"
#include "text/clip.hpp"
#include "ui/conversation_row.hpp"
#include "ui/side_panel.hpp"
#include "ui/sidebar.hpp"
#include "ui/theme.hpp"
#include "ui/views.hpp"

#include "inbox.hpp"
#include "tree.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace bv::ui {
namespace {

using test::has_text;
using toolkit::Element;
using toolkit::Payload;

// Each case sets the agent's name, e-mail and connection state on the busy inbox, then checks the
// sidebar's first two texts and the colour of its status dot. A name is shown trimmed ("  Ada  "
// gives "Ada"). A name of only blanks (" \t") gives way to the e-mail exactly as stored, leading
// blank kept. With neither a name nor an e-mail, the first text is empty.
TEST(Sidebar, HeaderShowsTheAgentAndTheLiveChannel) {
    struct Case {
        const char* name;
        std::optional<std::string> user_name, email;
        ConnectionState connection;
        std::string shown_name, state;
        Color dot;
    };
    const Case cases[] = {
        {"trimmed name", "  Ada  ", "ada@example.com", ConnectionState::Live, "Ada", "Live",
         online_green},
        {"blank name gives the e-mail as stored", " \t", " ada@example.com",
         ConnectionState::Connecting, " ada@example.com", "Connecting…", offline_grey},
        {"neither", std::nullopt, std::nullopt, ConnectionState::Offline, "", "Offline",
         offline_grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        ws.session.user.name = c.user_name;
        ws.session.user.email = c.email;
        ws.connection = c.connection;
        // AutostartState::Unknown keeps the start-at-login check box out of the tree, so only the
        // header and the lists are read here.
        const auto bar = sidebar(Lang::English, ws, AutostartState::Unknown);
        const auto shown = test::texts(bar);
        // The header texts come first in walk order, so indexes 0 and 1 are the shown name and the
        // connection word.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[0], c.shown_name);
        EXPECT_EQ(shown[1], c.state);
        // The dot is the first 8 by 8 container; its colour follows the state.
        std::optional<Color> dot;
        test::walk(bar, [&](const Element& e) {
            const auto* box = std::get_if<toolkit::Container>(&e.node);
            // The `!dot` guard keeps the first fixed-8 container with a style, so a later
            // container of the same width cannot overwrite it. The style is resolved against the
            // light theme.
            if (!dot && box && box->width == toolkit::Length::fixed(8) && box->style)
                dot = box->style(test::light()).background;
        });
        // Only ConnectionState::Live gives online_green; both Connecting and Offline give
        // offline_grey.
        EXPECT_EQ(dot, c.dot);
    }
}

// The counts 40, 15, 13 and 12 come from the busy inbox and are joined to the Spanish label by one
// space. Each filter button sends SetFilter for its own filter. Only the current filter (Waiting)
// is drawn as a primary button; the others are quiet. Styles are compared at the Active status
// only.
TEST(Sidebar, FiltersShowEveryCountAndMarkTheChosenTab) {
    auto ws = test::busy_inbox();
    ws.list_loaded = false; // the counts of the last page stay while the next one loads
    ws.filter = StatusFilter::Waiting;
    const auto bar = sidebar(Lang::Spanish, ws, AutostartState::Unknown);
    struct Case {
        const char* label;
        StatusFilter filter;
        bool chosen;
    };
    const Case cases[] = {{"Todas 40", StatusFilter::All, false},
                          {"Activas 15", StatusFilter::Active, false},
                          {"En espera 13", StatusFilter::Waiting, true},
                          {"Cerradas 12", StatusFilter::Closed, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto b = test::button(bar, c.label);
        ASSERT_TRUE(b);
        // The payload must match exactly, so a button sending the wrong filter fails here even if
        // its label is right.
        EXPECT_EQ(b->on_press, Payload(Message{Message::SetFilter{c.filter}}));
        const auto look = b->style(test::light(), toolkit::ButtonStatus::Active);
        const auto want = c.chosen ? primary_button(test::light(), toolkit::ButtonStatus::Active)
                                   : quiet_button(test::light(), toolkit::ButtonStatus::Active);
        EXPECT_EQ(look, want);
    }
}

// Each case checks what the list shows and also what it must not show. While the list is loading,
// only "Loading…" appears and no rows, even though the conversations are still present. A loaded
// but empty list shows only the empty line. A loaded list with conversations shows one name per
// row.
TEST(Sidebar, ListShowsLoadingEmptyOrRows) {
    struct Case {
        const char* name;
        bool loaded;
        bool rows;
        std::vector<std::string> shown;
        std::vector<std::string> not_shown;
    };
    const Case cases[] = {
        {"loading", false, true, {"Loading…"}, {"Grace Hopper", "No conversations here."}},
        {"empty", true, false, {"No conversations here."}, {"Loading…"}},
        {"rows",
         true,
         true,
         {"Grace Hopper", "Alan Turing", "Visitor", "Ayşe Demir"},
         {"Loading…", "No conversations here."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        ws.list_loaded = c.loaded;
        // The conversations are cleared only for the empty case. The loading case keeps them, to
        // prove that rows are hidden while loading.
        if (!c.rows) ws.conversations.clear();
        const auto bar = sidebar(Lang::English, ws, AutostartState::Unknown);
        for (const auto& t : c.shown)
            EXPECT_TRUE(has_text(bar, t)) << t;
        for (const auto& t : c.not_shown)
            EXPECT_FALSE(has_text(bar, t)) << t;
    }
}

// The elements of the sidebar's column below the list: rules, the check box, the error line.
std::vector<std::string> foot(const Element& bar) {
    // The sidebar is a container whose single child is this column; test::as reads each level as
    // the given element type.
    const auto& column = test::as<toolkit::Column>(*test::as<toolkit::Container>(bar).child);
    std::vector<std::string> out;
    // Index 5 skips the column's first five children, so only the children after the list are
    // collected.
    for (std::size_t i = 5; i < column.children.size(); ++i) {
        const auto& e = column.children[i];
        // A rule directly in the column is recorded as "rule". Inside each child, check boxes are
        // recorded as "[x] label" or "[ ] label" and texts by their content, in walk order.
        if (std::holds_alternative<toolkit::Rule>(e.node)) out.push_back("rule");
        test::walk(e, [&](const Element& inner) {
            if (const auto* box = std::get_if<toolkit::CheckBox>(&inner.node))
                out.push_back(std::string(box->checked ? "[x] " : "[ ] ") + box->label);
            if (const auto* t = std::get_if<toolkit::Text>(&inner.node)) out.push_back(t->content);
        });
    }
    return out;
}

// With Unknown autostart, neither the rule nor the check box is shown, and an error line stands
// alone. Off and On each add a rule and a check box marked by the state. The error line, when
// present, always comes last.
TEST(Sidebar, StartAtLoginOnlyWhenKnownAndTheErrorLineLast) {
    struct Case {
        const char* name;
        AutostartState autostart;
        std::optional<i18n::Key> error;
        std::vector<std::string> foot;
    };
    const Case cases[] = {
        {"unknown, no error", AutostartState::Unknown, std::nullopt, {}},
        {"unknown, error",
         AutostartState::Unknown,
         i18n::Key::NotAllowed,
         {"You're not allowed to do this."}},
        {"off", AutostartState::Off, std::nullopt, {"rule", "[ ] Start at login"}},
        {"on, error",
         AutostartState::On,
         i18n::Key::FileTooLarge,
         {"rule", "[x] Start at login", "The file is larger than 10 MB."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        ws.error = c.error;
        const auto bar = sidebar(Lang::English, ws, c.autostart);
        EXPECT_EQ(foot(bar), c.foot);
    }
    // A separate check: the walk keeps the last check box found, and toggling it to true must send
    // SetAutostart{true}.
    const auto bar = sidebar(Lang::English, test::busy_inbox(), AutostartState::Off);
    std::function<Payload(bool)> toggle;
    test::walk(bar, [&](const Element& e) {
        if (const auto* box = std::get_if<toolkit::CheckBox>(&e.node)) toggle = box->on_toggle;
    });
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle(true), Payload(Message{Message::SetAutostart{true}}));
}

// Returns midday UTC of the given civil date: sys_days for the day plus 12 hours. For example,
// noon_utc(2024, 5, 1) is 2024-05-01 12:00 UTC.
std::chrono::system_clock::time_point noon_utc(int year, int month, int day) {
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / month / day) + hours(12);
}

TEST(ConversationRow, ShowsTimePreviewAndSite) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const auto now = noon_utc(2024, 5, 1);
    struct Case {
        const char* name;
        std::function<void(api::ConversationSummary&)> change;
        std::string time, preview, site;
    };
    // Against now = 2024-05-01 12:00, a time on the same day shows as "09:30" and an earlier one
    // as "30.04 08:05". A missing last message, or a last message without a time, falls back to
    // updated_at; with neither, the time is empty. The preview collapses runs of blanks and trims
    // the ends ("  Hi\n\nthere\t you " gives "Hi there you"). The site name is kept as stored, or
    // is empty when there is no name or no visitor.
    const Case cases[] = {
        {"last message of today", [](api::ConversationSummary&) {}, "09:30", "Where is my parcel?",
         "shop.example.com"},
        {"last message without a time falls back to the last change",
         [](api::ConversationSummary& s) { s.last_message->created_at.reset(); }, "30.04 08:05",
         "Where is my parcel?", "shop.example.com"},
        {"no last message", [](api::ConversationSummary& s) { s.last_message.reset(); },
         "30.04 08:05", "", "shop.example.com"},
        {"no time at all",
         [](api::ConversationSummary& s) {
             s.last_message.reset();
             s.updated_at.reset();
         },
         "", "", "shop.example.com"},
        {"preview on one line",
         [](api::ConversationSummary& s) { s.last_message->content = "  Hi\n\nthere\t you "; },
         "09:30", "Hi there you", "shop.example.com"},
        {"site name as stored", [](api::ConversationSummary& s) { s.visitor->site->name = " x "; },
         "09:30", "Where is my parcel?", " x "},
        {"site without a name", [](api::ConversationSummary& s) { s.visitor->site->name.reset(); },
         "09:30", "Where is my parcel?", ""},
        {"no visitor", [](api::ConversationSummary& s) { s.visitor.reset(); }, "09:30",
         "Where is my parcel?", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s =
            test::summary("c1", "Grace", true, 0, "Where is my parcel?", 0, "shop.example.com");
        // Both times are set here so that each case's change can remove them one at a time.
        s.last_message->created_at = "2024-05-01T09:30:00Z";
        s.updated_at = "2024-04-30T08:05:00Z";
        c.change(s);
        const auto row = ConversationRow::of(Lang::English, s, false, now);
        EXPECT_EQ(row.time, c.time);
        // Preview and site are compared through test::visible, so the marks around them do not
        // count.
        EXPECT_EQ(test::visible(row.preview), c.preview);
        EXPECT_EQ(test::visible(row.site), c.site);
        // The row shows them in this order under the name.
        const auto shown = test::texts(conversation_row(row));
        // Exactly four texts must appear even when some are empty, so an empty time or site keeps
        // its place and the indexes below stay fixed.
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_EQ(shown[1], c.time);
        EXPECT_EQ(shown[2], c.preview);
        EXPECT_EQ(shown[3], c.site);
    }
}

// The row is a button that sends OpenConversation with the conversation id and uses that id as its
// element key. It has a background only when selected. The unread count appears only when it is
// above zero (0 is never shown). Without a visitor the word "Visitor" is shown. The first element
// of the first line is the presence dot.
TEST(ConversationRow, BadgePresenceAndSelection) {
    struct Case {
        const char* name;
        bool with_visitor, online;
        std::uint32_t unread;
        bool selected;
    };
    const Case cases[] = {
        {"online, unread, selected", true, true, 12, true},
        {"offline, nothing unread", true, false, 0, false},
        {"no visitor: grey dot and the word Visitor", false, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = test::summary("c7", "Lin", c.online, c.unread, "hi", 1, "");
        if (!c.with_visitor) s.visitor.reset();
        const auto row = conversation_row(ConversationRow::of(Lang::English, s, c.selected));
        const auto& button = test::as<toolkit::Button>(row);
        EXPECT_EQ(button.on_press, Payload(Message{Message::OpenConversation{"c7"}}));
        EXPECT_EQ(row.key, "c7");
        EXPECT_EQ(button.style(test::light(), toolkit::ButtonStatus::Active).background.has_value(),
                  c.selected);
        EXPECT_TRUE(has_text(row, c.with_visitor ? "Lin" : "Visitor"));
        // With unread 0 this checks that no "0" text appears.
        EXPECT_EQ(has_text(row, std::to_string(c.unread)), c.unread > 0);
        const auto& column = test::as<toolkit::Column>(*button.child);
        ASSERT_FALSE(column.children.empty());
        const auto& line = test::as<toolkit::Row>(column.children.front());
        ASSERT_FALSE(line.children.empty());
        const auto& dot = test::as<toolkit::Container>(line.children.front());
        // Without a visitor, online is false in that case, so the dot is expected grey.
        EXPECT_EQ(dot.style(test::light()).background, c.online ? online_green : offline_grey);
    }
}

// The name is 20 MiB, the preview 5 MiB and the site 1 MiB; the row must come out clipped rather
// than holding these sizes.
TEST(ConversationRow, AHugeNameOrSiteCostsWhatAShortOneCosts) {
    auto s = test::summary("c1", std::string(20 * 1024 * 1024, 'N'), true, 0,
                           std::string(5 * 1024 * 1024, 'p'), 1, std::string(1 << 20, 's'));
    const auto row = ConversationRow::of(Lang::English, s, false);
    ASSERT_TRUE(row.name);
    // At most the limit's characters, break opportunities included, marked as cut, and the two
    // marks that isolate them.
    for (const auto& [shown, letter] :
         {std::pair{*row.name, std::string("N")}, std::pair{row.site, std::string("s")}}) {
        // Clipping to line_limit + 2 leaves the string unchanged, so it already fits the limit
        // plus the two isolation marks.
        EXPECT_EQ(text::clip(shown, text::line_limit + 2).size(), shown.size());
        EXPECT_TRUE(shown.starts_with("\u2068") && shown.ends_with("\u2069"));
        const auto seen = test::visible(shown);
        EXPECT_GT(seen.size(), text::line_limit * 3 / 4);
        // The trailing ellipsis U+2026 takes 3 bytes in UTF-8, so every byte but the last three is
        // the repeated letter.
        EXPECT_EQ(seen.find_first_not_of(letter), seen.size() - 3);
        EXPECT_TRUE(seen.ends_with("\u2026"));
    }
    // The preview goes through the same shortening as notify::preview, so the row and a
    // notification show the same text.
    EXPECT_EQ(test::visible(row.preview), notify::preview(s.last_message->content));
    // A name of only blanks as far as it is read gives way to the next candidate.
    s.visitor->display_name = std::string(1 << 20, ' ') + "late";
    s.visitor->user_name = "Grace";
    // "Grace" comes back wrapped in U+2068 and U+2069, the same marks checked for the clipped name
    // above.
    EXPECT_EQ(ConversationRow::of(Lang::English, s, false).name, "\u2068Grace\u2069");
}

// "09:30" or "30.04 09:30".
bool is_time(const std::string& t) {
    // Takes the last five characters, or an empty string when there are fewer than five.
    const auto clock = t.size() >= 5 ? t.substr(t.size() - 5) : std::string();
    // Only lengths 5 and 11 pass. Because that test comes first, clock[2] is never read when the
    // clock string is empty. For example, "30.04 09:30" has the tail "09:30", with ':' at index 2
    // and a digit at index 0.
    return (t.size() == 5 || t.size() == 11) && clock[2] == ':' &&
           std::isdigit(static_cast<unsigned char>(clock[0]));
}

// The side panel of `kind` for the busy inbox after `change`.
Element panel_of(PanelKind kind, const std::function<void(Workspace&)>& change) {
    auto ws = test::busy_inbox();
    // The panel is set before `change` runs, so a change can still alter it; side_panel also
    // receives `kind` directly.
    ws.panel = kind;
    change(ws);
    return side_panel(Lang::English, ws, kind);
}

// Each panel lists its title, the notice, its entries and "Add". Team chat keeps the order
// received, and a system line is a single text with no name or time. The type "system" in this
// letter case is shown as an ordinary message, and an empty sender shows "Team member". Notes are
// newest first: n3, pushed last, is listed first, with an empty name and no time.
TEST(SidePanel, ListsEntriesOrSaysWhyNot) {
    struct Case {
        const char* name;
        PanelKind kind;
        std::function<void(Workspace&)> change;
        std::vector<std::string> texts;
    };
    const auto none = [](Workspace&) {};
    const Case cases[] = {
        {"team chat loading",
         PanelKind::TeamChat,
         [](Workspace& ws) { ws.team_messages.reset(); },
         {"Team chat", "The visitor doesn't see this", "Loading…", "Add"}},
        {"team chat empty",
         PanelKind::TeamChat,
         [](Workspace& ws) { ws.team_messages->clear(); },
         {"Team chat", "The visitor doesn't see this", "No team messages yet.", "Add"}},
        {"team chat in the order received, system lines on their own",
         PanelKind::TeamChat,
         none,
         {"Team chat", "The visitor doesn't see this", "Linus joined the conversation", "Linus", "",
          "@Ada can you check the courier's portal?", "Ada", "", "On it.", "Add"}},
        {"a system type in other letter case and no sender",
         PanelKind::TeamChat,
         [](Workspace& ws) {
             ws.team_messages =
                 std::vector<api::CollabMessage>{api::CollabMessage{.id = "t9",
                                                                    .content = "hi",
                                                                    .message_type = "system",
                                                                    .created_at = {},
                                                                    .sender = api::Person{}}};
         },
         {"Team chat", "The visitor doesn't see this", "Team member", "", "hi", "Add"}},
        {"notes loading",
         PanelKind::Notes,
         [](Workspace& ws) { ws.detail.reset(); },
         {"Notes", "The visitor doesn't see this", "Loading…", "Add"}},
        {"no notes",
         PanelKind::Notes,
         [](Workspace& ws) { ws.detail->internal_notes.clear(); },
         {"Notes", "The visitor doesn't see this", "No notes yet.", "Add"}},
        {"notes newest first, an author without a label left empty",
         PanelKind::Notes,
         [](Workspace& ws) {
             ws.detail->internal_notes.push_back(
                 api::Note{.id = "n3", .content = "C", .created_at = {}, .agent = {}});
         },
         {"Notes", "The visitor doesn't see this", "", "", "C", "mo@example.com", "",
          "Courier confirms delivery tomorrow.", "Linus", "", "Asked the warehouse about 48-1173.",
          "Add"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = test::texts(panel_of(c.kind, c.change));
        // Entry times depend on the clock: blank them out.
        for (auto& t : shown) {
            // Times depend on the clock, so any five- or eleven-character text matching is_time is
            // blanked. Entries without a time already show an empty text.
            if (is_time(t)) t.clear();
        }
        EXPECT_EQ(shown, c.texts);
    }
}

// Runs for both panel kinds. The input is always wired whatever it holds. "Add" is pressable only
// when the input has something other than blanks and no post is in flight (side_busy).
TEST(SidePanel, InputAlwaysSendsAndAddOnlyWhenThereIsSomethingToAdd) {
    struct Case {
        const char* name;
        std::string input;
        bool busy;
        bool add;
    };
    const Case cases[] = {
        {"text", "Call back at 3", false, true},
        {"only blanks", "  \n ", false, false},
        {"empty", "", false, false},
        {"a post in flight", "more", true, false},
    };
    for (const auto& kind : {PanelKind::TeamChat, PanelKind::Notes}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto panel = panel_of(kind, [&](Workspace& ws) {
                ws.side_input = c.input;
                ws.side_busy = c.busy;
            });
            const auto* input = test::find_id(panel, "side-input");
            ASSERT_TRUE(input);
            const auto& field = test::as<toolkit::TextInput>(*input);
            EXPECT_EQ(field.value, c.input);
            EXPECT_EQ(field.placeholder, kind == PanelKind::TeamChat
                                             ? "Write to the team, @ to mention"
                                             : "Write a note");
            // The typed text is forwarded unchanged inside SideInput.
            EXPECT_EQ(field.on_input("x y"), Payload(Message{Message::SideInput{"x y"}}));
            EXPECT_EQ(field.on_submit, Payload(Message{Message::SubmitSide{}}));
            const auto add = test::button(panel, "Add");
            ASSERT_TRUE(add);
            // A missing on_press is how "Add" is disabled; the button itself is always present.
            EXPECT_EQ(add->on_press.has_value(), c.add);
            if (c.add) {
                EXPECT_EQ(add->on_press, Payload(Message{Message::SubmitSide{}}));
            }
        }
    }
}

// The screen is a row: sidebar, rule and pane, plus a rule and the panel only when a panel is
// chosen and a conversation is selected. So with Notes chosen but no selection, the row stays at
// three columns.
TEST(SidePanel, ShownOnlyBesideAnOpenConversation) {
    struct Case {
        const char* name;
        std::optional<PanelKind> panel;
        bool open;
        std::size_t columns; // sidebar, rule, pane[, rule, panel]
    };
    const Case cases[] = {
        {"no panel", std::nullopt, true, 3},
        {"team chat", PanelKind::TeamChat, true, 5},
        {"notes", PanelKind::Notes, true, 5},
        {"panel but nothing open", PanelKind::Notes, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        ws.panel = c.panel;
        if (!c.open) ws.selected_id.reset();
        const auto screen = workspace(Lang::English, ws, AutostartState::Unknown);
        EXPECT_EQ(test::as<toolkit::Row>(screen).children.size(), c.columns);
    }
}

} // namespace
} // namespace bv::ui
