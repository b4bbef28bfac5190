/*
 * Builds the side panel for the open conversation: a heading, a scrollable list of either the team
 * chat or the internal notes, and an input row to add to it. side_panel stacks these pieces,
 * entries() chooses the list by PanelKind, and each record becomes a card through panel::entry.
 * The clock is read once per build, so every stamp compares with the same moment. Stored text goes
 * through block() and person_label(), so it is bounded before layout. The input sends SideInput on
 * each edit and SubmitSide on Enter or the add button.
 */
#include "ui/side_panel.hpp"

#include "core/message.hpp"
#include "core/state.hpp"
#include "text/trim.hpp"
#include "time/short_stamp.hpp"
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

// When `at` holds no value, short_stamp receives nullopt rather than a text, and chooses for
// itself what to show.
std::string stamp(const api::Held<api::Text>& at, std::chrono::system_clock::time_point now) {
    return time::short_stamp(at ? std::optional<std::string_view>(*at) : std::nullopt, now);
}

// Both branches key the element by the message's id, whichever of the two shapes it takes.
Element team_entry(Lang lang, const api::CollabMessage& m,
                   std::chrono::system_clock::time_point now) {
    // Only the service's own lines are marked exactly "SYSTEM"; any other spelling is a person.
    if (m.message_type == "SYSTEM") {
        return Element(toolkit::Container{.child = parts::muted(block(m.content), 11),
                                          .width = Length::fill(),
                                          .align_x = Align::Center})
            .with_key(m.id);
    }
    // The team-member label is used when there is no sender, and also when person_label finds
    // neither a non-blank name nor an email.
    std::optional<std::string> author;
    if (m.sender) author = person_label(*m.sender);
    return Element(panel::entry(author.value_or(label(lang, Key::TeamMember)),
                                stamp(m.created_at, now), block(m.content)))
        .with_key(m.id);
}

// Unlike a team message, a note with no agent, or with an agent that has no label, shows an empty
// author rather than a fallback word.
Element note_entry(const api::Note& note, std::chrono::system_clock::time_point now) {
    std::optional<std::string> author;
    if (note.agent) author = person_label(*note.agent);
    return Element(
               panel::entry(author.value_or(""), stamp(note.created_at, now), block(note.content)))
        .with_key(note.id);
}

// The order of checks matters: "loading" is shown while the source is missing, "empty" only once
// it has arrived with nothing in it, and cards only after that.
Element entries(Lang lang, const Workspace& ws, PanelKind kind) {
    const auto now = std::chrono::system_clock::now();
    toolkit::Column column{
        .spacing = 10, .padding = toolkit::Padding(12, 14), .width = Length::fill()};
    if (kind == PanelKind::TeamChat) {
        // An unset team_messages means the list has not arrived yet, which is different from an
        // empty list.
        if (!ws.team_messages) return parts::centred_fill(text(label(lang, Key::Loading), 14));
        if (ws.team_messages->empty()) {
            return parts::centred_fill(text(label(lang, Key::NoTeamMessages), 14));
        }
        for (const auto& m : *ws.team_messages)
            column.children.push_back(team_entry(lang, m, now));
    } else {
        // Notes live inside the conversation's detail, so a missing detail counts as still
        // loading.
        if (!ws.detail) return parts::centred_fill(text(label(lang, Key::Loading), 14));
        const auto& notes = ws.detail->internal_notes;
        if (notes.empty()) return parts::centred_fill(text(label(lang, Key::NoNotes), 14));
        // The newest note first.
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            column.children.push_back(note_entry(*it, now));
    }
    // The list is anchored at its bottom end, so it opens at its last entry.
    return toolkit::Scrollable{.child = std::move(column), .anchor_bottom = true};
}

// Builds the input and the add button; `stack` lets the button drop below the input when the two
// do not fit side by side.
Element input_row(Lang lang, const Workspace& ws, PanelKind kind) {
    // The input shows its placeholder whole: at the panel's width the add button goes below it
    // where the two do not fit side by side, and the text is as large as the entries' (13), so
    // the longest placeholder fits the panel's width.
    toolkit::Row row{.spacing = 8,
                     .padding = toolkit::Padding(12, 14),
                     .width = Length::fill(),
                     .align_y = Align::Center,
                     .stack = true};
    // Typing and Enter always reach the core, which refuses a post while one is in flight.
    row.children.push_back(
        Element(toolkit::TextInput{.placeholder = label(lang, kind == PanelKind::TeamChat
                                                                  ? Key::TeamPlaceholder
                                                                  : Key::NotePlaceholder),
                                   .value = ws.side_input,
                                   .size = 13,
                                   .padding = 10,
                                   .on_input = [](const std::string& text) -> toolkit::Payload {
                                       return Message{Message::SideInput{text}};
                                   },
                                   .on_submit = toolkit::Payload(Message{Message::SubmitSide{}})})
            .with_id("side-input"));
    // The button gets a handler only when no post is in flight and the trimmed input has text. For
    // example, "   " leaves it without one, while Enter still sends SubmitSide.
    std::optional<toolkit::Payload> add;
    if (!ws.side_busy && !text::trim(ws.side_input).empty()) {
        add = toolkit::Payload(Message{Message::SubmitSide{}});
    }
    // Not wrapped, so the button's label never breaks across lines, whatever the language.
    toolkit::Text add_label = text(label(lang, Key::Add), 13);
    add_label.wrap = false;
    row.children.push_back(Element(toolkit::Button{.child = std::move(add_label),
                                                   .padding = toolkit::Padding(9, 12),
                                                   .style = primary_button,
                                                   .on_press = std::move(add)})
                               .with_id("side-add"));
    return row;
}

} // namespace

namespace panel {

// The author fills the remaining width, which pushes the muted time to the right edge; one_line
// keeps a long name to a single line.
Element entry(std::string author, std::string time, std::string content) {
    toolkit::Row top{.spacing = 8, .width = Length::fill()};
    toolkit::Text name = parts::one_line(std::move(author), 12);
    name.width = Length::fill();
    top.children.push_back(std::move(name));
    top.children.push_back(parts::muted(std::move(time), 11));
    toolkit::Column column{.spacing = 4, .width = Length::fill()};
    column.children.push_back(std::move(top));
    column.children.push_back(text(std::move(content), 13));
    return toolkit::Container{.child = std::move(column),
                              .padding = toolkit::Padding(8, 10),
                              .width = Length::fill(),
                              .style = outlined};
}

} // namespace panel

// The panel has a fixed width (side_panel_width, 300) and fills the window's height: heading,
// rule, entries, rule, then input.
Element side_panel(Lang lang, const Workspace& ws, PanelKind kind) {
    toolkit::Column heading{.spacing = 2};
    heading.children.push_back(
        text(label(lang, kind == PanelKind::TeamChat ? Key::TeamChat : Key::Notes), 15));
    heading.children.push_back(parts::muted(label(lang, Key::InternalHint), 11));

    toolkit::Column column{.width = Length::fill(), .height = Length::fill()};
    column.children.push_back(
        toolkit::Container{.child = std::move(heading), .padding = 14, .width = Length::fill()});
    column.children.push_back(toolkit::Rule{});
    // Keyed by the kind: the other kind's list is a new one, opening at its last entry wherever
    // the agent had scrolled this one.
    column.children.push_back(Element(toolkit::Container{.child = entries(lang, ws, kind),
                                                         .width = Length::fill(),
                                                         .height = Length::fill()})
                                  .with_key(kind == PanelKind::TeamChat ? "team-chat" : "notes"));
    column.children.push_back(toolkit::Rule{});
    column.children.push_back(input_row(lang, ws, kind));
    return toolkit::Container{.child = std::move(column),
                              .width = Length::fixed(side_panel_width),
                              .height = Length::fill()};
}

} // namespace bv::ui
