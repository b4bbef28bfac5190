#include "main/effects_inbox.hpp"

#include "core/previews.hpp"
#include "files/decode.hpp"
#include "files/pick.hpp"

#include <optional>
#include <utility>

namespace bv::effects {

namespace {

std::optional<api::ApiError> failure_of(const api::Result<void>& result) {
    if (result) return std::nullopt;
    return result.error();
}

} // namespace

Message run(const api::Api& api, const command::LoadPreview& c) {
    // A failed download or picture is no preview: the chip stays and nothing is reported.
    auto bytes = api.download(c.link, previews::download_limit);
    if (!bytes) return Message::PreviewLoaded{c.attachment_id, std::nullopt, c.request};
    try {
        return Message::PreviewLoaded{c.attachment_id, files::decode_preview(*bytes), c.request};
    } catch (...) { // out of memory while decoding: still the one answer the core waits for
        return Message::PreviewLoaded{c.attachment_id, std::nullopt, c.request};
    }
}

Message run(const api::Api& api, const command::SendReply& c) {
    // Whether the reply is a form depends only on the files, never on the text.
    if (c.files.empty()) return Message::Sent{c.id, api.send_text(c.token, c.id, c.text)};
    return Message::Sent{c.id, api.send_files(c.token, c.id, c.text, c.files)};
}

Message run(const api::Api& api, const command::SetStatus& c) {
    return Message::ActionDone{c.id, failure_of(api.set_status(c.token, c.id, c.status))};
}

Message run(const api::Api& api, const command::Assign& c) {
    return Message::ActionDone{c.id, failure_of(api.assign(c.token, c.id, c.agent_id))};
}

Message run(const api::Api& api, const command::PostSide& c) {
    const char* kind = c.kind == PanelKind::TeamChat ? "collab/messages" : "notes";
    return Message::SidePosted{c.kind, c.id,
                               failure_of(api.post_content(c.token, c.id, kind, c.text))};
}

Message run(const api::Api& api, const command::Translate& c) {
    return Message::Translated{c.message_id, api.translate(c.token, c.message_id, c.language)};
}

Message run(const command::ReadFiles& c) {
    try {
        return Message::FilesPicked{c.id, files::read_picked(c.paths)};
    } catch (...) { // a read that could not complete counts as nothing picked
        return Message::FilesPicked{c.id, {}};
    }
}

} // namespace bv::effects
