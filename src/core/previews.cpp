// Choosing the attachments that get a preview, and keeping the pictures that arrive.

#include "core/previews.hpp"

#include "core/command.hpp"
#include "core/tasks.hpp"

#include <array>
#include <utility>
#include <vector>

namespace bv {

namespace previews {

bool previewable(std::string_view mime) {
    static constexpr std::array<std::string_view, 4> types = {"image/png", "image/gif",
                                                              "image/jpeg", "image/webp"};
    for (auto type : types)
        if (mime == type) return true;
    return false;
}

toolkit::Task loaded(App& app, Message::PreviewLoaded message) {
    auto* ws = app.screen.workspace();
    auto entry = ws->previews.find(message.attachment_id);
    // No entry: another conversation was opened since the request.
    if (entry == ws->previews.end()) return toolkit::Task::none();
    // A failed preview keeps its empty entry, so no reload asks for it again.
    if (message.preview) entry->second = std::move(message.preview);
    return toolkit::Task::none();
}

} // namespace previews

toolkit::Task App::load_previews() {
    auto* ws = screen.workspace();
    if (!ws || !ws->detail) return toolkit::Task::none();
    std::vector<toolkit::Task> tasks;
    for (const auto& message : ws->detail->messages) {
        for (const auto& attachment : message.attachments) {
            auto link = attachment.link();
            if (!link) continue;                                // only secure links are fetched
            if (ws->previews.contains(attachment.id)) continue; // asked for once per visit
            if (!attachment.mime_type || !previews::previewable(*attachment.mime_type)) continue;
            if (attachment.size && *attachment.size > previews::download_limit) continue;
            // The entry goes in before the task starts: a reload meanwhile starts no second one.
            ws->previews.emplace(attachment.id, std::nullopt);
            tasks.push_back(perform(
                command::LoadPreview{.attachment_id = attachment.id, .link = std::move(*link)}));
        }
    }
    if (tasks.empty()) return toolkit::Task::none();
    return batch(std::move(tasks));
}

} // namespace bv
