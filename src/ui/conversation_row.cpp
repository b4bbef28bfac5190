/*
 * Turns a conversation summary into a flat, already-formatted row and draws it as a button that
 * opens that conversation. of() resolves every optional field into shown text. digest() hashes
 * each of those fields, and lazy_conversation_row passes that hash to the toolkit, so the row is
 * rebuilt only when the hash changes. Both the row and its lazy wrapper are keyed by the
 * conversation id.
 */
#include "ui/conversation_row.hpp"

#include "api/records.hpp"
#include "core/message.hpp"
#include "notify/preview.hpp"
#include "text/digest.hpp"
#include "text/isolate.hpp"
#include "time/short_stamp.hpp"
#include "ui/parts.hpp"
#include "ui/shown.hpp"
#include "ui/theme.hpp"

namespace bv::ui {

using toolkit::Align;
using toolkit::Element;
using toolkit::Length;

ConversationRow ConversationRow::of(Lang lang, const api::ConversationSummary& summary,
                                    bool selected, std::chrono::system_clock::time_point now) {
    ConversationRow row{
        .lang = lang, .id = summary.id, .unread = summary.unread_count, .selected = selected};
    if (summary.visitor) {
        row.name = visitor_name(*summary.visitor);
        row.online = summary.visitor->is_online;
    }
    const auto& last = summary.last_message;
    std::optional<std::string_view> stamp;
    // The row's time comes from the last message's creation time, else from the conversation's
    // last update. With neither, short_stamp receives no value.
    if (last && last->created_at)
        stamp = *last->created_at;
    else if (summary.updated_at)
        stamp = *summary.updated_at;
    row.time = time::short_stamp(stamp, now);
    // Without a last message the preview stays empty.
    if (last) row.preview = text::isolate(notify::preview(last->content));
    // site_name takes a possibly null visitor and gives an empty string then.
    row.site = site_name(summary.visitor.get());
    return row;
}

std::uint64_t ConversationRow::digest() const {
    text::Digest d;
    // Hashing whether a name is present before the name itself tells a missing name apart from a
    // present one. Any field added to ConversationRow must be added here too, or a change to it
    // will not rebuild the row.
    d.number(lang).text(id).number(name.has_value());
    if (name) d.text(*name);
    d.number(online).text(time).text(preview).text(site);
    return d.number(unread).number(selected).value();
}

Element conversation_row(const ConversationRow& row) {
    toolkit::Row line{.spacing = 8, .width = Length::fill(), .align_y = Align::Center};
    line.children.push_back(toolkit::Container{
        .width = Length::fixed(8), .height = Length::fixed(8), .style = presence_dot(row.online)});
    toolkit::Text name =
        parts::one_line(row.name.value_or(std::string(i18n::t(row.lang, i18n::Key::Visitor))), 14);
    name.width = Length::fill();
    line.children.push_back(std::move(name));
    line.children.push_back(
        toolkit::Text{.content = row.time, .size = 11, .style = panel::secondary});
    // The unread badge appears only for a positive count.
    if (row.unread > 0) {
        line.children.push_back(toolkit::Container{
            .child = toolkit::Text{.content = std::to_string(row.unread),
                                   .size = 11,
                                   .style = [](const Theme&) { return TextStyle{toolkit::white}; }},
            .padding = toolkit::Padding(1, 7),
            .style = unread_badge});
    }
    toolkit::Column column{.spacing = 3, .width = Length::fill()};
    column.children.push_back(std::move(line));
    column.children.push_back(parts::one_line(row.preview, 13, panel::secondary));
    column.children.push_back(parts::one_line(row.site, 11, panel::secondary));
    return Element(toolkit::Button{
                       .child = std::move(column),
                       .padding = toolkit::Padding(10, 12),
                       .width = Length::fill(),
                       .style = row_button(row.selected),
                       .on_press = toolkit::Payload(Message{Message::OpenConversation{row.id}})})
        .with_key(row.id);
}

Element lazy_conversation_row(ConversationRow row) {
    // The digest and key are taken before `row` is moved into the lazy element, because the row is
    // unusable after the move.
    const std::uint64_t digest = row.digest();
    std::string key = row.id;
    return toolkit::lazy(digest, conversation_row, std::move(row)).with_key(std::move(key));
}

} // namespace bv::ui
