#include "ui/conversation_row.hpp"

#include "api/records.hpp"
#include "core/message.hpp"
#include "text/digest.hpp"
#include "ui/theme.hpp"

namespace bv::ui {

using toolkit::Align;
using toolkit::Element;
using toolkit::Length;

ConversationRow ConversationRow::of(Lang lang, const api::ConversationSummary& summary,
                                    bool selected) {
    ConversationRow row{
        .lang = lang, .id = summary.id, .unread = summary.unread_count, .selected = selected};
    if (summary.visitor) {
        row.name = summary.visitor->name();
        row.online = summary.visitor->is_online;
    }
    return row;
}

std::uint64_t ConversationRow::digest() const {
    text::Digest d;
    d.number(lang).text(id).number(name.has_value());
    if (name) d.text(*name);
    return d.number(online).number(unread).number(selected).value();
}

Element conversation_row(const ConversationRow& row) {
    toolkit::Row line{.spacing = 8, .width = Length::fill(), .align_y = Align::Center};
    line.children.push_back(toolkit::Container{
        .width = Length::fixed(8), .height = Length::fixed(8), .style = presence_dot(row.online)});
    line.children.push_back(toolkit::Text{
        .content = row.name.value_or(std::string(i18n::t(row.lang, i18n::Key::Visitor))),
        .size = 14,
        .width = Length::fill()});
    if (row.unread > 0) {
        line.children.push_back(toolkit::Container{
            .child = toolkit::Text{.content = std::to_string(row.unread),
                                   .size = 11,
                                   .style = [](const Theme&) { return TextStyle{toolkit::white}; }},
            .padding = toolkit::Padding(1, 7),
            .style = unread_badge});
    }
    return Element(toolkit::Button{
                       .child = std::move(line),
                       .padding = toolkit::Padding(10, 12),
                       .width = Length::fill(),
                       .style = row_button(row.selected),
                       .on_press = toolkit::Payload(Message{Message::OpenConversation{row.id}})})
        .with_key(row.id);
}

Element lazy_conversation_row(ConversationRow row) {
    const std::uint64_t digest = row.digest();
    std::string key = row.id;
    return toolkit::lazy(digest, conversation_row, std::move(row)).with_key(std::move(key));
}

} // namespace bv::ui
