// The chat pane's header: who the visitor is, where from, the conversation's status and what the
// agent can do with it.

#include "core/message.hpp"
#include "text/trim.hpp"
#include "ui/chat.hpp"
#include "ui/parts.hpp"
#include "ui/shown.hpp"

namespace bv::ui {

namespace {

using i18n::Key;
using parts::label;
using parts::text;
using toolkit::Align;
using toolkit::Element;
using toolkit::Length;

constexpr std::string_view separator = " \u00B7 ";

// Builds the muted line under the visitor's name from up to four parts joined by the separator:
// the site name, the location, the online state and the assignment. The site and location are left
// out when absent; the last two are always present. For example, site "Shop", city "Lyon", no
// country, online and no agent gives "Shop · Lyon · " followed by the Online label, " · " and the
// Unassigned label.
std::string meta_line(Lang lang, const api::ConversationDetail& detail) {
    std::vector<std::string> parts;
    const auto& visitor = detail.visitor;
    if (visitor && visitor->site && visitor->site->name)
        parts.push_back(line(*visitor->site->name));
    if (visitor) {
        std::string location;
        // Walks pointers to both optional fields so city and country get the same test. A missing
        // or whitespace-only place is skipped, and the comma goes only between two kept places.
        for (const auto* place : {&visitor->city, &visitor->country}) {
            if (!*place || text::trim(**place).empty()) continue;
            if (!location.empty()) location += ", ";
            location += line(**place);
        }
        if (!location.empty()) parts.push_back(std::move(location));
    }
    // A conversation without a visitor shows as offline.
    parts.push_back(label(lang, visitor && visitor->is_online ? Key::Online : Key::Offline));
    std::optional<std::string> agent;
    // A blank agent name gives no value here, so it shows the Unassigned label just as having no
    // agent does.
    if (detail.assigned_agent) agent = non_blank_line(detail.assigned_agent->name);
    parts.push_back(agent ? label(lang, Key::AssignedTo) + " " + *agent
                          : label(lang, Key::Unassigned));
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// The three known status codes show as the list filter's labels. Any other code is still shown,
// bounded and isolated by line().
std::string status_text(Lang lang, const std::string& status) {
    if (status == "ACTIVE") return label(lang, Key::FilterActive);
    if (status == "WAITING") return label(lang, Key::FilterWaiting);
    if (status == "CLOSED") return label(lang, Key::FilterClosed);
    return line(status);
}

// Every action button loses its payload while `action_busy` is set. No second action can be
// pressed until the first one settles.
Element actions(Lang lang, const Workspace& ws, const api::ConversationDetail& detail) {
    const bool enabled = !ws.action_busy;
    toolkit::Row row{.spacing = 8, .align_y = Align::Center};
    // Counts as mine only when the assigned agent has an id equal to the signed-in user's. An
    // assigned agent without an id shows the Take over button.
    const bool mine = detail.assigned_agent && detail.assigned_agent->id &&
                      *detail.assigned_agent->id == ws.session.user.id;
    if (detail.status != "CLOSED" && !mine) {
        row.children.push_back(
            header_action(lang, enabled, Key::TakeOver, Message::TakeOver{}, true));
    }
    // Appends one non-primary button that asks the core to move the conversation to `to`.
    auto status = [&](Key key, ConversationStatus to) {
        row.children.push_back(header_action(lang, enabled, key, Message::SetStatus{to}, false));
    };
    // CLOSED offers Reopen; WAITING offers Resume and Close; ACTIVE or any unknown status offers
    // Put on hold and Close.
    if (detail.status == "CLOSED") {
        status(Key::Reopen, ConversationStatus::Active);
    } else if (detail.status == "WAITING") {
        status(Key::Resume, ConversationStatus::Active);
        status(Key::Close, ConversationStatus::Closed);
    } else {
        status(Key::PutOnHold, ConversationStatus::Waiting);
        status(Key::Close, ConversationStatus::Closed);
    }
    return row;
}

// These two buttons stay pressable even while an action is busy. Their style marks the panel now
// open, and pressing one sends TogglePanel with its kind.
Element toggles(Lang lang, const Workspace& ws, const api::ConversationDetail& detail) {
    auto toggle = [&](std::string content, PanelKind kind) -> Element {
        return toolkit::Button{.child = text(std::move(content), 13),
                               .padding = toolkit::Padding(6, 12),
                               .style = choice_button(ws.panel == kind),
                               .on_press = toolkit::Payload(Message{Message::TogglePanel{kind}})};
    };
    std::string notes = label(lang, Key::Notes);
    // The notes button shows the count when there are notes, e.g. three notes give the Notes label
    // followed by " 3".
    if (!detail.internal_notes.empty()) notes += " " + std::to_string(detail.internal_notes.size());
    toolkit::Row row{.spacing = 8, .align_y = Align::Center};
    row.children.push_back(toggle(label(lang, Key::TeamChat), PanelKind::TeamChat));
    row.children.push_back(toggle(std::move(notes), PanelKind::Notes));
    return row;
}

} // namespace

// `primary` only picks the style; a disabled button is one built with no payload.
Element header_action(Lang lang, bool enabled, i18n::Key key, Message message, bool primary) {
    return toolkit::Button{.child = text(label(lang, key), 13),
                           .padding = toolkit::Padding(6, 12),
                           .style = choice_button(primary),
                           .on_press = enabled ? std::optional(toolkit::Payload(std::move(message)))
                                               : std::nullopt};
}

Element chat_header(Lang lang, const Workspace& ws, const api::ConversationDetail& detail) {
    std::optional<std::string> name;
    // The name stays empty when there is no visitor or when every name field is blank. The Visitor
    // label is shown instead.
    if (detail.visitor) name = visitor_name(*detail.visitor);

    toolkit::Column who{.spacing = 2};
    who.children.push_back(parts::one_line(name.value_or(label(lang, Key::Visitor)), 17));
    who.children.push_back(parts::muted(meta_line(lang, detail), 12));

    toolkit::Row title{.spacing = 12, .width = Length::fill(), .align_y = Align::Center};
    title.children.push_back(std::move(who));
    title.children.push_back(
        toolkit::Container{.child = parts::one_line(status_text(lang, detail.status), 12),
                           .padding = toolkit::Padding(4, 10),
                           .style = status_chip});

    // Actions and panel toggles sit in a wrapping row, so on a narrow pane the toggles can move
    // below the actions.
    toolkit::WrapRow controls{.spacing = 16};
    controls.children.push_back(actions(lang, ws, detail));
    controls.children.push_back(toggles(lang, ws, detail));

    toolkit::Column column{
        .spacing = 10, .padding = toolkit::Padding(14, 20), .width = Length::fill()};
    column.children.push_back(std::move(title));
    column.children.push_back(std::move(controls));
    return column;
}

} // namespace bv::ui
