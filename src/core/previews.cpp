// Choosing the attachments that get a preview, and keeping the pictures that arrive within the
// budget (preview_keeping.hpp).

#include "core/previews.hpp"

#include "core/command.hpp"
#include "core/tasks.hpp"

#include <utility>
#include <vector>

namespace bv {

namespace previews {

namespace {

// The downloads whose turn has come; an entry with no image marks each as on its way.
toolkit::Task start(App& app) {
    auto* ws = app.screen.workspace();
    if (!ws || !ws->detail) return toolkit::Task::none();
    std::vector<toolkit::Task> tasks;
    for (auto& s : next(ws->preview_keeping, *ws->detail, app.last_request)) {
        ws->previews.insert_or_assign(s.attachment_id, std::nullopt);
        tasks.push_back(perform(command::LoadPreview{.attachment_id = std::move(s.attachment_id),
                                                     .link = std::move(s.link),
                                                     .request = s.request}));
    }
    if (tasks.empty()) return toolkit::Task::none();
    return batch(std::move(tasks));
}

} // namespace

toolkit::Task loaded(App& app, Message::PreviewLoaded message) {
    auto* ws = app.screen.workspace();
    // Without a thread nothing is on its way but downloads for a conversation left, which still
    // count against the bound.
    static const api::ConversationDetail no_thread{};
    const auto& thread = ws->detail ? *ws->detail : no_thread;
    std::optional<std::size_t> bytes;
    if (message.preview)
        bytes = message.preview->pixels ? message.preview->pixels->size() : std::size_t{0};
    const auto arrival =
        arrive(ws->preview_keeping, thread, message.request, message.attachment_id, bytes);
    if (arrival.outcome == Arrival::Outcome::Kept) {
        ws->previews.insert_or_assign(message.attachment_id, std::move(message.preview));
        for (const auto& id : arrival.dropped)
            ws->previews.erase(id);
    }
    // A failed preview keeps its empty entry, so no reload asks for it again. Whatever the
    // answer, a download fewer is on its way: the next may start.
    return start(app);
}

toolkit::Task thread_shown(App& app, Message::ThreadShown message) {
    auto* ws = app.screen.workspace();
    if (!ws->detail || !show(ws->preview_keeping, *ws->detail, message.first, message.last))
        return toolkit::Task::none();
    return start(app);
}

} // namespace previews

toolkit::Task App::load_previews() {
    auto* ws = screen.workspace();
    if (!ws || !ws->detail) return toolkit::Task::none();
    previews::take_thread(ws->preview_keeping, *ws->detail);
    return previews::start(*this);
}

} // namespace bv
