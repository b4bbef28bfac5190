#include "ui/views.hpp"

// The inbox in its first, simple form: the sidebar's header, filters, list and error line beside
// a pane that names the open conversation. It grows into the full sidebar, chat pane and side
// panel.

#include "core/message.hpp"
#include "core/state.hpp"
#include "text/trim.hpp"
#include "ui/conversation_row.hpp"
#include "ui/logo.hpp"

namespace bv::ui {

namespace {

using i18n::Key;
using toolkit::Align;
using toolkit::Element;
using toolkit::Length;

toolkit::Text text(std::string content, float size, toolkit::TextStyleFn style = {}) {
    return toolkit::Text{.content = std::move(content), .size = size, .style = std::move(style)};
}

std::string label(Lang lang, Key key) {
    return std::string(i18n::t(lang, key));
}

Element centred_fill(Element child) {
    return toolkit::Container{.child = std::move(child),
                              .width = Length::fill(),
                              .height = Length::fill(),
                              .align_x = Align::Center,
                              .align_y = Align::Center};
}

// The trimmed name when it is not blank, else the e-mail as stored, else nothing.
std::string agent_name(const api::User& user) {
    if (user.name) {
        if (auto name = text::non_blank(*user.name)) return *name;
    }
    return user.email.value_or("");
}

Element header(Lang lang, const Workspace& ws) {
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
    connection.children.push_back(text(label(lang, state), 12, panel::secondary));

    toolkit::Column who{.spacing = 2, .width = Length::fill()};
    who.children.push_back(text(agent_name(ws.session.user), 14));
    who.children.push_back(std::move(connection));

    auto text_button = [&](Key key, Message message) -> Element {
        return toolkit::Button{.child = text(label(lang, key), 13),
                               .padding = toolkit::Padding(2, 6),
                               .style = toolkit::styles::text_button,
                               .on_press = toolkit::Payload(std::move(message))};
    };
    toolkit::Column actions{.align_x = Align::End};
    actions.children.push_back(text_button(Key::SignOut, Message::SignOut{}));
    actions.children.push_back(text_button(Key::Quit, Message::Quit{}));

    toolkit::Row row{.spacing = 10,
                     .padding = toolkit::Padding(14, 16),
                     .width = Length::fill(),
                     .align_y = Align::Center};
    row.children.push_back(logo(28));
    row.children.push_back(std::move(who));
    row.children.push_back(std::move(actions));
    return row;
}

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
    toolkit::Row row{.spacing = 6, .padding = toolkit::Padding(0, 16)};
    for (const auto& tab : tabs) {
        row.children.push_back(toolkit::Button{
            .child = text(label(lang, tab.key) + " " + std::to_string(tab.count), 12),
            .padding = toolkit::Padding(6, 10),
            .style = choice_button(ws.filter == tab.filter),
            .on_press = toolkit::Payload(Message{Message::SetFilter{tab.filter}})});
    }
    return row;
}

Element list(Lang lang, const Workspace& ws) {
    if (!ws.list_loaded) return centred_fill(text(label(lang, Key::Loading), 14));
    if (ws.conversations.empty()) return centred_fill(text(label(lang, Key::NoConversations), 14));
    toolkit::Column rows{.spacing = 4, .padding = toolkit::Padding(8, 10), .width = Length::fill()};
    rows.children.reserve(ws.conversations.size());
    for (const auto& row : ws.conversations) {
        rows.children.push_back(
            lazy_conversation_row(ConversationRow::of(lang, row, ws.selected_id == row.id)));
    }
    return toolkit::Scrollable{.child = std::move(rows)};
}

Element sidebar(Lang lang, const Workspace& ws, AutostartState autostart) {
    toolkit::Column column{.width = Length::fill(), .height = Length::fill()};
    column.children.push_back(header(lang, ws));
    column.children.push_back(filters(lang, ws));
    column.children.push_back(toolkit::Space{.height = Length::fixed(8)});
    column.children.push_back(toolkit::Rule{});
    column.children.push_back(toolkit::Container{
        .child = list(lang, ws), .width = Length::fill(), .height = Length::fill()});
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
    if (ws.error) {
        column.children.push_back(toolkit::Container{
            .child = text(label(lang, *ws.error), 13, toolkit::styles::danger_text),
            .padding = toolkit::Padding(8, 16)});
    }
    return toolkit::Container{
        .child = std::move(column), .width = Length::fixed(340), .height = Length::fill()};
}

Element pane(Lang lang, const Workspace& ws) {
    if (!ws.selected_id) {
        return centred_fill(text(label(lang, Key::PickConversation), 15, panel::secondary));
    }
    if (!ws.detail) return centred_fill(text(label(lang, Key::Loading), 14));
    const auto& detail = *ws.detail;
    std::optional<std::string> name;
    if (detail.visitor) name = detail.visitor->name();
    toolkit::Column thread{
        .spacing = 14, .padding = toolkit::Padding(16, 20), .width = Length::fill()};
    for (const auto& message : detail.messages) {
        thread.children.push_back(Element(text(message.content, 14)).with_key(message.id));
    }
    toolkit::Column column{.width = Length::fill(), .height = Length::fill()};
    column.children.push_back(
        toolkit::Container{.child = text(name.value_or(label(lang, Key::Visitor)), 17),
                           .padding = toolkit::Padding(14, 20)});
    column.children.push_back(toolkit::Rule{});
    column.children.push_back(
        toolkit::Scrollable{.child = std::move(thread), .anchor_bottom = true});
    return column;
}

} // namespace

Element workspace(Lang lang, const Workspace& ws, AutostartState autostart) {
    toolkit::Row row{.width = Length::fill(), .height = Length::fill()};
    row.children.push_back(sidebar(lang, ws, autostart));
    row.children.push_back(toolkit::Rule{.horizontal = false});
    row.children.push_back(toolkit::Container{
        .child = pane(lang, ws), .width = Length::fill(), .height = Length::fill()});
    return row;
}

} // namespace bv::ui
