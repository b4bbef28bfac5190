// One message of the thread and its attachments.

#include "core/message.hpp"
#include "text/ascii.hpp"
#include "text/digest.hpp"
#include "text/trim.hpp"
#include "time/short_stamp.hpp"
#include "ui/chat.hpp"
#include "ui/human_size.hpp"
#include "ui/parts.hpp"
#include "ui/shown.hpp"

#include <algorithm>
#include <cmath>

namespace bv::ui {

namespace {

using i18n::Key;
using parts::label;
using parts::text;
using toolkit::Align;
using toolkit::Element;
using toolkit::Length;

// Caps the width of the text and translation containers and of the whole message column; the other
// two bound preview_image.
constexpr float bubble_max_width = 560;
constexpr float preview_max_width = 280;
constexpr float preview_max_height = 220;

// The sender type is compared to "VISITOR" ignoring ASCII case; this decides both the sender label
// and whether bubble draws a full bubble or a single muted line.
bool from_visitor(const api::Message& m) {
    return text::equals_ascii_ignoring_case(m.sender_type, "VISITOR");
}

// The checks run in order: assistant first, then visitor, then team, and anything left is labelled
// as an automatic message.
std::string sender_label(Lang lang, const api::Message& m) {
    if (m.is_assistant()) return label(lang, Key::AssistantName);
    if (from_visitor(m)) return label(lang, Key::Visitor);
    if (m.is_team()) {
        std::optional<std::string> name;
        // When there is no sender or no usable name, the team message falls back to the "You"
        // label.
        if (m.sender) name = non_blank_line(m.sender->name);
        return name.value_or(label(lang, Key::You));
    }
    return label(lang, Key::AutomaticMessage);
}

toolkit::Button small_text_button(std::string content, std::optional<toolkit::Payload> press) {
    return parts::text_button(std::move(content), 11, toolkit::Padding(2, 6), std::move(press));
}

// The image inside 280 by 220, keeping its aspect ratio; a smaller one keeps its own size.
Element preview_image(const files::Preview& preview) {
    // Each side is clamped to at least 1 so the divisions below never divide by zero, while the
    // Rgba source keeps the real size. For example, 1120 by 440 gives scale min(1, 0.25, 0.5) =
    // 0.25, so 280 by 110; a 100 by 50 image keeps scale 1.
    const float w = static_cast<float>(std::max<std::uint32_t>(preview.width, 1));
    const float h = static_cast<float>(std::max<std::uint32_t>(preview.height, 1));
    const float scale = std::min({1.0f, preview_max_width / w, preview_max_height / h});
    // Rounding is floored at 1 so a very thin image still gets at least one pixel on each side.
    return toolkit::Image{.source = toolkit::Rgba{.width = preview.width,
                                                  .height = preview.height,
                                                  .pixels = preview.pixels},
                          .width = Length::fixed(std::max(1.0f, std::round(w * scale))),
                          .height = Length::fixed(std::max(1.0f, std::round(h * scale))),
                          .radius = 12};
}

} // namespace

// Snapshots everything bubble needs from the workspace. The previews are pushed one per
// attachment, in order, with nullopt where none is loaded, so previews[i] exists for every
// attachment that digest and bubble index.
Bubble Bubble::of(Lang lang, const Workspace& ws, const api::Message& message,
                  std::chrono::system_clock::time_point now) {
    Bubble b{.lang = lang, .message = message};
    const auto& at = message.created_at;
    // A message without created_at passes nullopt to short_stamp.
    b.time = time::short_stamp(at ? std::optional<std::string_view>(*at) : std::nullopt, now);
    b.copied = ws.copied_id == message.id;
    if (auto it = ws.translations.find(message.id); it != ws.translations.end())
        b.translation = it->second;
    b.previews.reserve(message.attachments.size());
    for (const auto& a : message.attachments) {
        auto it = ws.previews.find(a.id);
        b.previews.push_back(it != ws.previews.end() ? it->second : std::nullopt);
    }
    return b;
}

// Folds in every input bubble reads, so lazy_bubble can reuse a built element while this value is
// unchanged. Presence flags are hashed before values, so a missing sender_id and an empty one give
// different digests.
std::uint64_t Bubble::digest() const {
    text::Digest d;
    const auto& m = message;
    d.number(lang).text(m.id).text(m.content).text(m.sender_type);
    d.number(m.sender_id.has_value()).text(m.sender_id.value_or(""));
    d.number(m.sender && m.sender->name).text(m.sender ? m.sender->name.value_or("") : "");
    d.text(time).number(copied).number(translation.has_value());
    if (translation) {
        // A pending translation and a finished one hash differently, and only a finished one adds
        // its text.
        d.number(translation->is_pending());
        if (const auto* done = translation->text()) d.text(*done);
    }
    d.number(m.attachments.size());
    for (std::size_t i = 0; i < m.attachments.size(); ++i) {
        const auto& a = m.attachments[i];
        d.text(a.id).text(attachment_name(a)).text(a.link().value_or(""));
        d.number(a.size.has_value()).number(a.size.value_or(0));
        const auto& p = previews[i];
        // A decoded image never changes: its buffer stands for its pixels.
        d.number(p.has_value());
        if (p) {
            d.number(p->width).number(p->height);
            // Because the buffer's address is hashed, a fresh decode into a new buffer changes the
            // digest even when its pixels are identical.
            d.number(reinterpret_cast<std::uintptr_t>(p->pixels.get()));
        }
    }
    return d.value();
}

// The press opens the attachment's link when it has one; without a link the button gets no press
// payload. The image form is used only when a preview with non-null pixels exists.
Element attachment(const api::Attachment& a, const std::optional<files::Preview>& preview) {
    std::optional<toolkit::Payload> open;
    if (auto link = a.link()) open = toolkit::Payload(Message{Message::OpenLink{std::move(*link)}});
    const auto name = attachment_name(a);
    if (preview && preview->pixels) {
        toolkit::Column column{.spacing = 4};
        column.children.push_back(preview_image(*preview));
        column.children.push_back(parts::one_line(name, 11, panel::secondary));
        return toolkit::Button{.child = std::move(column),
                               .padding = 0,
                               .style = toolkit::styles::text_button,
                               .on_press = std::move(open)};
    }
    // A long name is cut before its size, which stays in sight.
    const std::string size = a.size ? " \u00B7 " + human_size(*a.size) : std::string();
    return toolkit::Button{.child = parts::one_line(name + size, 12, {}, size.size()),
                           .padding = toolkit::Padding(5, 10),
                           .style = quiet_button,
                           .on_press = std::move(open)};
}

// A message that is neither from the team nor from a visitor is drawn as a centred muted line with
// its sender label.
Element bubble(const Bubble& b) {
    const auto& m = b.message;
    const bool team = m.is_team();
    const auto who = sender_label(b.lang, m);
    if (!team && !from_visitor(m)) {
        // The service's own notes in the thread: one quiet line, nothing to act on.
        return toolkit::Container{.child = parts::muted(who + " \u00B7 " + block(m.content), 12),
                                  .width = Length::fill(),
                                  .align_x = Align::Center};
    }

    toolkit::Row head{.spacing = 8, .align_y = Align::Center};
    head.children.push_back(parts::one_line(who, 12));
    head.children.push_back(parts::muted(b.time, 11));
    head.children.push_back(
        small_text_button(label(b.lang, b.copied ? Key::Copied : Key::Copy),
                          toolkit::Payload(Message{Message::CopyMessage{m.id, m.content}})));
    // Translation controls appear only when the content has non-blank text. The same toggle
    // message is sent to ask for a translation and to hide it; while the translation is pending
    // the button has no press.
    if (!text::trim(m.content).empty()) {
        const auto toggle = toolkit::Payload(Message{Message::ToggleTranslation{m.id}});
        if (!b.translation) {
            head.children.push_back(small_text_button(label(b.lang, Key::Translate), toggle));
        } else if (b.translation->is_pending()) {
            head.children.push_back(
                small_text_button(label(b.lang, Key::Translating), std::nullopt));
        } else {
            head.children.push_back(small_text_button(label(b.lang, Key::HideTranslation), toggle));
        }
    }

    // Team messages sit at the end side and all others at the start, both in this column and in
    // the outer container.
    toolkit::Column column{.spacing = 4, .align_x = team ? Align::End : Align::Start};
    column.children.push_back(std::move(head));
    // A long text is cut for showing; the copy button above still copies it whole.
    column.children.push_back(toolkit::Container{.child = text(block(m.content), 14),
                                                 .padding = toolkit::Padding(10, 14),
                                                 .max_width = bubble_max_width,
                                                 .style = bubble_style(team)});
    // A pending translation shows only the button state above; the translated block appears once
    // text() is non-null.
    if (b.translation) {
        if (const auto* translated = b.translation->text()) {
            column.children.push_back(toolkit::Container{.child = text(block(*translated), 13),
                                                         .padding = toolkit::Padding(6, 12),
                                                         .max_width = bubble_max_width,
                                                         .style = outlined});
        }
    }
    if (!m.attachments.empty()) {
        toolkit::WrapRow files{.spacing = 6, .width = Length::shrink()};
        // This relies on Bubble::of having built exactly one preview slot per attachment.
        for (std::size_t i = 0; i < m.attachments.size(); ++i)
            files.children.push_back(attachment(m.attachments[i], b.previews[i]));
        column.children.push_back(std::move(files));
    }
    // The message keeps to its side of the list, no wider than a bubble.
    return toolkit::Container{
        .child = toolkit::Container{.child = std::move(column), .max_width = bubble_max_width},
        .width = Length::fill(),
        .align_x = team ? Align::End : Align::Start};
}

// The element is keyed by message id so its identity follows the message within the list. The
// digest is taken before b is moved into lazy.
Element lazy_bubble(Bubble b) {
    const auto digest = b.digest();
    std::string key = b.message.id;
    return toolkit::lazy(digest, bubble, std::move(b)).with_key(std::move(key));
}

} // namespace bv::ui
