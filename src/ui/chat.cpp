// The chat pane: empty states, the thread, the draft banner, the pending files and the composer.

#include "ui/chat.hpp"

#include "core/message.hpp"
#include "core/replies.hpp"
#include "text/trim.hpp"
#include "ui/human_size.hpp"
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

constexpr float draft_max_height = 110;
// The least width of the draft's text beside its buttons; narrower, the buttons go below it.
constexpr float draft_min_width = 260;

// A button's label on one line: a short command reads badly broken in two.
toolkit::Text one_line_label(std::string content, float size) {
    toolkit::Text t = text(std::move(content), size);
    t.wrap = false;
    return t;
}

Element thread(Lang lang, const Workspace& ws, const api::ConversationDetail& detail) {
    const auto now = std::chrono::system_clock::now();
    std::vector<Element> bubbles;
    bubbles.reserve(detail.messages.size());
    for (const auto& message : detail.messages)
        bubbles.push_back(lazy_bubble(Bubble::of(lang, ws, message, now)));
    // Only the messages in view are built; the list opens on the newest message and stays there
    // as messages arrive.
    Element list = toolkit::VirtualList{
        .children = std::move(bubbles),
        .spacing = 14,
        .padding = toolkit::Padding(16, 20),
        .estimated_height = 90,
        .anchor_bottom = true,
        // Previews are fetched and kept for what is in view.
        .on_shown = [](const std::string& first, const std::string& last) {
            return toolkit::Payload(Message{Message::ThreadShown{first, last}});
        }};
    list.id = message_list_id;
    return list;
}

Element pending_files(const Workspace& ws) {
    toolkit::WrapRow chips{.spacing = 6};
    for (std::size_t i = 0; i < ws.pending_files.size(); ++i) {
        const auto& file = ws.pending_files[i];
        const auto size = file.bytes ? file.bytes->size() : 0;
        const std::string end = " \u00B7 " + human_size(size) + "  \u00D7";
        chips.children.push_back(
            toolkit::Button{.child = parts::one_line(file_name(file.name) + end, 12, {}, end.size()),
                            .padding = toolkit::Padding(5, 10),
                            .style = quiet_button,
                            .on_press = toolkit::Payload(Message{Message::RemovePending{i}})});
    }
    return toolkit::Container{
        .child = std::move(chips), .padding = {12, 16, 0, 16}, .width = Length::fill()};
}

Element composer(Lang lang, const Workspace& ws) {
    // The editor shows its placeholder whole; where the pane is too narrow for it beside the
    // buttons, the buttons go below it.
    toolkit::Row row{.spacing = 10,
                     .padding = toolkit::Padding(12, 16),
                     .width = Length::fill(),
                     .align_y = Align::End,
                     .stack = true};
    row.children.push_back(
        Element(toolkit::Editor{
                    .content = ws.composer,
                    .placeholder = label(lang, Key::ComposerPlaceholder),
                    .size = 15,
                    .padding = 12,
                    .min_height = 48,
                    .max_height = 160,
                    .on_action = [](const toolkit::EditorAction& action) -> toolkit::Payload {
                        return Message{Message::ComposerAction{action}};
                    },
                    .key_binding = composer_keys})
            .with_id(composer_id));

    std::optional<toolkit::Payload> attach;
    if (!ws.sending) attach = toolkit::Payload(Message{Message::AttachFiles{}});
    row.children.push_back(
        Element(toolkit::Button{.child = one_line_label(label(lang, Key::AttachFile), 13),
                                .padding = toolkit::Padding(10, 12),
                                .style = quiet_button,
                                .on_press = std::move(attach)})
            .with_id(attach_button_id));

    std::optional<toolkit::Payload> send;
    if (replies::can_send(ws)) send = toolkit::Payload(Message{Message::Send{}});
    row.children.push_back(
        Element(toolkit::Button{.child = one_line_label(label(lang, Key::Send), 14),
                                .padding = toolkit::Padding(10, 18),
                                .style = primary_button,
                                .on_press = std::move(send)})
            .with_id(send_button_id));
    return row;
}

} // namespace

std::optional<toolkit::Payload> composer_keys(const toolkit::KeyPress& key) {
    // Shift+Enter keeps the editor's line break; Control, Alt or Command with Enter still send.
    if (key.key == toolkit::KeyPress::Key::Enter && !key.shift)
        return toolkit::Payload(Message{Message::Send{}});
    return std::nullopt;
}

Element banner_button(Lang lang, i18n::Key key, Message message, bool primary) {
    return toolkit::Button{.child = one_line_label(label(lang, key), 13),
                           .padding = toolkit::Padding(6, 12),
                           .style = primary ? toolkit::ButtonStyleFn(primary_button)
                                            : toolkit::ButtonStyleFn(quiet_button),
                           .on_press = toolkit::Payload(std::move(message))};
}

Element draft_banner(Lang lang, const Draft& draft) {
    toolkit::Column words{.spacing = 4, .width = Length::fill()};
    words.children.push_back(
        parts::muted(label(lang, draft.low_confidence ? Key::DraftCheck : Key::Draft), 12));
    // As high as the draft's lines, up to the limit; a longer draft scrolls.
    words.children.push_back(toolkit::Container{
        .child = toolkit::Scrollable{.child = toolkit::Text{.content = block(draft.text),
                                                            .size = 14,
                                                            .width = Length::fill()},
                                     .height = Length::shrink()},
        .width = Length::fill(),
        .max_height = draft_max_height});

    toolkit::Row row{
        .spacing = 10, .width = Length::fill(), .align_y = Align::Center, .stack = true};
    row.children.push_back(toolkit::Container{
        .child = std::move(words), .width = Length::fill(), .min_width = draft_min_width});
    row.children.push_back(banner_button(lang, Key::HideDraft, Message::HideDraft{}, false));
    row.children.push_back(banner_button(lang, Key::UseDraft, Message::UseDraft{}, true));
    return toolkit::Container{.child = toolkit::Container{.child = std::move(row),
                                                          .padding = toolkit::Padding(10, 14),
                                                          .width = Length::fill(),
                                                          .style = outlined},
                              .padding = {12, 16, 0, 16},
                              .width = Length::fill()};
}

Element chat(Lang lang, const Workspace& ws) {
    if (!ws.selected_id) {
        return parts::centred_fill(parts::muted(label(lang, Key::PickConversation), 15));
    }
    if (!ws.detail) return parts::centred_fill(text(label(lang, Key::Loading), 14));
    const auto& detail = *ws.detail;
    toolkit::Column column{.width = Length::fill(), .height = Length::fill()};
    column.children.push_back(chat_header(lang, ws, detail));
    column.children.push_back(toolkit::Rule{});
    column.children.push_back(thread(lang, ws, detail));
    column.children.push_back(toolkit::Rule{});
    // The banner and the chips come and go above the composer; keyed, the composer stays the
    // same widget when they do, so the agent keeps the focus and the cursor in it (after a send
    // with Enter, after picking files, when a draft arrives or is hidden). The banner's key names
    // the message its draft answers: a new draft is a new banner, read from its start.
    if (auto offered = draft(ws)) {
        std::string key = "draft:" + offered->for_message_id;
        column.children.push_back(draft_banner(lang, *offered).with_key(std::move(key)));
    }
    if (!ws.pending_files.empty())
        column.children.push_back(pending_files(ws).with_key("pending-files"));
    column.children.push_back(composer(lang, ws).with_key("composer-row"));
    return column;
}

} // namespace bv::ui
