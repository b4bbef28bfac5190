#include "core/draft.hpp"

#include "text/trim.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace bv {

namespace {

using nlohmann::json;

// `value[key]` when `value` is an object holding the key, else null.
const json* member(const json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

const std::string* string_member(const json& value, const char* key) {
    const auto* found = member(value, key);
    return found && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

std::optional<Draft> read(const api::ConversationDetail& detail, const json& metadata) {
    const auto* ai = member(metadata, "ai");
    const auto* object = ai ? member(*ai, "draft") : nullptr;
    if (!object) return std::nullopt;

    const auto* status = string_member(*object, "status");
    if (!status || *status != "DONE") return std::nullopt;
    // A draft that went out by itself is no longer the agent's to send.
    if (const auto* sent = member(*object, "autoSentAt"); sent && !sent->is_null())
        return std::nullopt;
    const auto* text = string_member(*object, "text");
    if (!text) return std::nullopt;
    const auto trimmed = text::trim(*text);
    const auto* for_id = string_member(*object, "forMessageId");
    if (!for_id) return std::nullopt;
    const auto at = api::find_message(detail.messages, *for_id);
    if (!at || trimmed.empty()) return std::nullopt;
    // Once an agent or the assistant has answered, the draft is out of date.
    for (auto i = *at + 1; i < detail.messages.size(); ++i) {
        if (detail.messages[i].is_team()) return std::nullopt;
    }
    const auto* low = member(*object, "lowConfidence");
    return Draft{.text = std::string(trimmed),
                 .for_message_id = *for_id,
                 .low_confidence = low && low->is_boolean() && low->get<bool>()};
}

} // namespace

std::optional<Draft> draft(const api::ConversationDetail& detail) {
    if (!detail.metadata) return std::nullopt;
    const auto& metadata = *detail.metadata;
    if (!metadata.is_string()) return read(detail, metadata);
    // Metadata stored as JSON text in a string was parsed when the detail was read.
    if (!detail.metadata_from_text) return std::nullopt;
    return read(detail, *detail.metadata_from_text);
}

std::optional<Draft> draft(const Workspace& workspace) {
    if (!workspace.detail) return std::nullopt;
    auto offered = draft(*workspace.detail);
    if (offered && workspace.hidden_draft == offered->for_message_id) return std::nullopt;
    return offered;
}

namespace ai_draft {

toolkit::Task use(App& app) {
    auto* ws = app.screen.workspace();
    auto offered = draft(*ws);
    if (!offered) return toolkit::Task::none();
    std::string text(text::trim_end(ws->composer.text));
    if (!text.empty()) text += '\n';
    text += offered->text;
    // Fresh contents; the cursor goes to the end, where the agent goes on writing.
    const auto end = text.size();
    ws->composer = toolkit::EditorContent{.text = std::move(text), .position = end, .anchor = end};
    ws->hidden_draft = std::move(offered->for_message_id);
    return toolkit::Task::none();
}

toolkit::Task hide(App& app) {
    auto* ws = app.screen.workspace();
    auto offered = draft(*ws);
    ws->hidden_draft =
        offered ? std::optional<std::string>(std::move(offered->for_message_id)) : std::nullopt;
    return toolkit::Task::none();
}

} // namespace ai_draft

} // namespace bv
