/*
 * Builds the inbox sidebar from top to bottom: a header with the logo, the agent's name, the
 * connection state and the sign-out and quit buttons; the status filters with their counts; the
 * conversation list; an optional start-at-login checkbox; and an error line. Each part only reads
 * the Workspace and sends Messages (SignOut, Quit, SetFilter, SetAutostart) for the core to act
 * on. The list is virtual, made of ConversationRow values that share one reading of the clock.
 * agent_name is exported alongside the sidebar itself.
 */
#include "ui/sidebar.hpp"

#include "core/message.hpp"
#include "core/state.hpp"
#include "ui/conversation_row.hpp"
#include "ui/logo.hpp"
#include "ui/parts.hpp"
#include "ui/shown.hpp"

#include <chrono>

namespace bv::ui {

namespace {

using i18n::Key;
using parts::label;
using parts::text;
using toolkit::Align;
using toolkit::Element;
using toolkit::Length;

Element header(Lang lang, const Workspace& ws) {
    // These defaults are the Offline case, so that case changes nothing. Connecting changes only
    // the label and keeps the grey dot; only Live turns the dot green.
    Color dot = offline_grey;
    Key state = Key::Offline;
    switch (ws.connection) {
    case ConnectionState::Connecting:
        state = Key::Connecting;
        break;
    case ConnectionState::Live:
        dot = online_green;
        state = Key::Live;
        break;
    case ConnectionState::Offline:
        break;
    }
    toolkit::Row connection{.spacing = 6, .align_y = Align::Center};
    connection.children.push_back(toolkit::Container{
        .width = Length::fixed(8), .height = Length::fixed(8), .style = connection_dot(dot)});
    connection.children.push_back(parts::muted(label(lang, state), 12));

    toolkit::Column who{.spacing = 2, .width = Length::fill()};
    who.children.push_back(parts::one_line(agent_name(ws.session.user), 14));
    who.children.push_back(std::move(connection));

    toolkit::Column actions{.align_x = Align::End};
    actions.children.push_back(parts::text_button(label(lang, Key::SignOut), 13,
                                                  toolkit::Padding(2, 6),
                                                  toolkit::Payload(Message{Message::SignOut{}})));
    actions.children.push_back(parts::text_button(label(lang, Key::Quit), 13,
                                                  toolkit::Padding(2, 6),
                                                  toolkit::Payload(Message{Message::Quit{}})));

    toolkit::Row row{.spacing = 10,
                     .padding = toolkit::Padding(14, 16),
                     .width = Length::fill(),
                     .align_y = Align::Center};
    row.children.push_back(logo(28));
    row.children.push_back(std::move(who));
    row.children.push_back(std::move(actions));
    return row;
}

// Each tab shows its count from ws.counts; the tab equal to ws.filter is drawn with the primary
// style through choice_button.
Element filters(Lang lang, const Workspace& ws) {
    struct Tab {
        StatusFilter filter;
        Key key;
        std::uint32_t count;
    };
    const Tab tabs[] = {{StatusFilter::All, Key::FilterAll, ws.counts.total},
                        {StatusFilter::Active, Key::FilterActive, ws.counts.active},
                        {StatusFilter::Waiting, Key::FilterWaiting, ws.counts.waiting},
                        {StatusFilter::Closed, Key::FilterClosed, ws.counts.closed}};
    // Two rows of two, in reading order: with counts of three digits no language fits the four
    // side by side in the sidebar without breaking a label, and a label that breaks no longer
    // reads as one with its count.
    toolkit::Column rows{.spacing = 6, .padding = toolkit::Padding(0, 16), .width = Length::fill()};
    // The loop takes the tabs two at a time and reads tabs[first + 1], so the number of tabs must
    // stay even. first = 0 gives All and Active; first = 2 gives Waiting and Closed.
    for (std::size_t first = 0; first < std::size(tabs); first += 2) {
        toolkit::Row row{.spacing = 6, .width = Length::fill(), .align_y = Align::Center};
        for (const auto& tab : {tabs[first], tabs[first + 1]}) {
            // The label and the count form one text, for example the word for "Active" followed by
            // " 12", so they can never wrap apart.
            toolkit::Text name = text(label(lang, tab.key) + " " + std::to_string(tab.count), 12);
            name.width = Length::fill();
            name.align_x = Align::Center;
            row.children.push_back(toolkit::Button{
                .child = std::move(name),
                .padding = toolkit::Padding(6, 10),
                .width = Length::fill(),
                .style = choice_button(ws.filter == tab.filter),
                .on_press = toolkit::Payload(Message{Message::SetFilter{tab.filter}})});
        }
        rows.children.push_back(std::move(row));
    }
    return rows;
}

Element list(Lang lang, const Workspace& ws) {
    // As in the side panel, "loading" is shown until the list has arrived; an arrived but empty
    // list gets its own message.
    if (!ws.list_loaded) return parts::centred_fill(text(label(lang, Key::Loading), 14));
    if (ws.conversations.empty()) {
        return parts::centred_fill(text(label(lang, Key::NoConversations), 14));
    }
    // One reading of the clock for the whole list, so every row compares with the same day.
    const auto now = std::chrono::system_clock::now();
    std::vector<Element> rows;
    rows.reserve(ws.conversations.size());
    // A row is marked selected when its id equals ws.selected_id; with no match, no row is marked.
    for (const auto& row : ws.conversations) {
        rows.push_back(
            lazy_conversation_row(ConversationRow::of(lang, row, ws.selected_id == row.id, now)));
    }
    // Only the rows in view are built: a list of any length opens as fast as one screen of it.
    return toolkit::VirtualList{.children = std::move(rows),
                                .spacing = 4,
                                .padding = toolkit::Padding(8, 10),
                                .estimated_height = 76};
}

} // namespace

// A name that is not blank is shown trimmed, cut and isolated. Otherwise the email is shown
// through line(), untrimmed but cut and isolated. With neither, the result is an empty string.
std::string agent_name(const api::User& user) {
    if (auto name = non_blank_line(user.name)) return *name;
    return user.email ? line(*user.email) : std::string();
}

Element sidebar(Lang lang, const Workspace& ws, AutostartState autostart) {
    toolkit::Column column{.width = Length::fill(), .height = Length::fill()};
    column.children.push_back(header(lang, ws));
    column.children.push_back(filters(lang, ws));
    column.children.push_back(toolkit::Space{.height = Length::fixed(8)});
    column.children.push_back(toolkit::Rule{});
    column.children.push_back(toolkit::Container{
        .child = list(lang, ws), .width = Length::fill(), .height = Length::fill()});
    // With autostart Unknown, the checkbox and its rule are left out entirely. Otherwise the box
    // is checked only for On, and toggling it sends SetAutostart with the new value.
    if (autostart != AutostartState::Unknown) {
        column.children.push_back(toolkit::Rule{});
        column.children.push_back(toolkit::Container{
            .child = toolkit::CheckBox{.label = label(lang, Key::StartAtLogin),
                                       .checked = autostart == AutostartState::On,
                                       .size = 13,
                                       .on_toggle = [](bool on) -> toolkit::Payload {
                                           return Message{Message::SetAutostart{on}};
                                       }},
            .padding = toolkit::Padding(10, 16)});
    }
    // The error, when there is one, is shown last, below the list and the checkbox, in the danger
    // text style.
    if (ws.error) {
        column.children.push_back(toolkit::Container{
            .child = text(label(lang, *ws.error), 13, toolkit::styles::danger_text),
            .padding = toolkit::Padding(8, 16)});
    }
    return toolkit::Container{.child = std::move(column),
                              .width = Length::fixed(sidebar_width),
                              .height = Length::fill()};
}

} // namespace bv::ui
