// Attaching files to the next reply.

#include "core/attachments.hpp"

#include "core/command.hpp"
#include "core/tasks.hpp"

#include <utility>

namespace bv::attachments {

using toolkit::Action;
using toolkit::Task;

Task picked(const std::string& conversation_id, std::vector<std::string> paths) {
    if (paths.empty()) return deliver(Message::FilesPicked{conversation_id, {}});
    return perform(command::ReadFiles{.id = conversation_id, .paths = std::move(paths)});
}

Task attach(App& app) {
    const auto* ws = app.screen.workspace();
    // A reply in flight does not stop the dialog; the view disables its button meanwhile.
    if (!ws->selected_id) return Task::none();
    return Task::act(Action{.kind = Action::Kind::PickFiles,
                            .text = *ws->selected_id,
                            .on_appearance = nullptr,
                            .on_files = &picked});
}

Task files_picked(App& app, Message::FilesPicked message) {
    auto* ws = app.screen.workspace();
    // Files picked for a conversation left meanwhile go with it.
    if (!ws->selected_id || *ws->selected_id != message.id) return Task::none();
    if (message.results.empty()) return Task::none(); // cancelled: even the error line stays
    ws->error.reset();
    // Each failure overwrites the one before: the line shows the last in the dialog's order.
    for (auto& result : message.results) {
        if (!result)
            ws->error = result.error();
        else if (ws->pending_files.size() < max_pending)
            ws->pending_files.push_back(std::move(*result));
        else
            ws->error = i18n::Key::TooManyFiles;
    }
    return Task::none();
}

Task remove_pending(App& app, Message::RemovePending message) {
    auto* ws = app.screen.workspace();
    // The files of a reply in flight stay until its answer says whether they were taken.
    if (ws->sending || message.index >= ws->pending_files.size()) return Task::none();
    ws->pending_files.erase(ws->pending_files.begin() + static_cast<std::ptrdiff_t>(message.index));
    return Task::none();
}

} // namespace bv::attachments
