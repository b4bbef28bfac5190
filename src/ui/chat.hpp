#pragma once
// The chat pane: the open conversation's header with its actions, the thread of messages with
// their translations and attachments, the assistant's draft, the files waiting to be sent and
// the composer. Every control carries the message the core applies for it.

#include "api/records.hpp"
#include "core/draft.hpp"
#include "core/fields.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "files/preview.hpp"
#include "i18n/i18n.hpp"
#include "toolkit/element.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bv::ui {

// Widget ids of the pane's controls, for focus and GUI tests.
using bv::composer_id;
inline constexpr const char* send_button_id = "send";
inline constexpr const char* attach_button_id = "attach";
inline constexpr const char* message_list_id = "thread";

// The whole pane for the workspace.
toolkit::Element chat(Lang lang, const Workspace& workspace);

// The header of the open conversation: title, meta line, status chip, actions and panel toggles.
toolkit::Element chat_header(Lang lang, const Workspace& workspace,
                             const api::ConversationDetail& detail);

// One button of the header's actions: pressable only when `enabled`.
toolkit::Element header_action(Lang lang, bool enabled, i18n::Key key, Message message,
                               bool primary);

// Everything one message shows, taken from the state when the view is built, so that the
// message's element can be built later (only when the digest changed).
struct Bubble {
    Lang lang = Lang::English;
    api::Message message{};
    std::string time{};
    bool copied = false;
    std::optional<Translation> translation{};
    // One entry per attachment, in order: the decoded image when one is loaded.
    std::vector<std::optional<files::Preview>> previews{};

    static Bubble of(Lang lang, const Workspace& workspace, const api::Message& message,
                     std::chrono::system_clock::time_point now);
    std::uint64_t digest() const;
};

// One message: a muted line for the service's own messages, else a bubble with its label, time,
// copy and translate buttons, translation and attachments.
toolkit::Element bubble(const Bubble& bubble);
// The same, keyed by the message id and built only when needed.
toolkit::Element lazy_bubble(Bubble bubble);

// One attachment: its preview when the image is loaded, else a chip with its name and size.
toolkit::Element attachment(const api::Attachment& attachment,
                            const std::optional<files::Preview>& preview);

// The assistant's draft with its Hide and Use buttons.
toolkit::Element draft_banner(Lang lang, const Draft& draft);
toolkit::Element banner_button(Lang lang, i18n::Key key, Message message, bool primary);

// Enter without Shift sends; every other key keeps the editor's own binding.
std::optional<toolkit::Payload> composer_keys(const toolkit::KeyPress& key);

} // namespace bv::ui
