// The open conversation: opening it, its thread's answers, the side panel and its team chat.

#include "core/conversation.hpp"

#include "core/ledger.hpp"
#include "core/preview_keeping.hpp"
#include "core/replies.hpp"
#include "core/tasks.hpp"

#include <utility>
#include <vector>

namespace bv::conversation {

using toolkit::Task;

namespace {

// Everything that belonged to the conversation left behind, but the reply being written (set
// aside). The panel, the error line and the busy flags belong to the inbox and stay.
void clear_open(Workspace& ws) {
    ws.detail.reset();
    ws.composer = {};
    ws.copied_id.reset();
    ws.translations.clear();
    ws.hidden_draft.reset();
    ws.pending_files.clear();
    ws.previews.clear();
    previews::leave(ws.preview_keeping);
    ws.team_messages.reset();
    ws.side_input.clear();
}

// The reply being written goes aside with its conversation, and comes back when it is opened
// again; until then no other conversation sees it.
void set_aside(Workspace& ws, const std::string& id) {
    if (ws.composer.text.empty() && ws.pending_files.empty()) return;
    ws.unsent.insert_or_assign(id, Unsent{std::move(ws.composer), std::move(ws.pending_files)});
    ws.composer = {};
    ws.pending_files.clear();
}

void bring_back(Workspace& ws, const std::string& id) {
    auto kept = ws.unsent.extract(id);
    if (kept.empty()) return;
    ws.composer = std::move(kept.mapped().composer);
    ws.pending_files = std::move(kept.mapped().files);
}

bool is_open(const Workspace& ws, const std::string& id) {
    return ws.selected_id && *ws.selected_id == id;
}

} // namespace

Task open(App& app, Message::OpenConversation message) {
    auto* ws = app.screen.workspace();
    if (is_open(*ws, message.id)) return Task::none(); // keeps the composer and the thread
    if (ws->commands) {
        // Without a connection nothing is sent: the next one joins the open room itself.
        using Kind = realtime::Command::Kind;
        if (ws->selected_id) ws->commands->send({Kind::Leave, *ws->selected_id});
        ws->commands->send({Kind::Join, message.id});
    }
    if (ws->selected_id) set_aside(*ws, *ws->selected_id);
    ws->selected_id = message.id;
    clear_open(*ws);
    ledger::prune_replies(*ws);
    bring_back(*ws, message.id);
    ws->focus_composer = true;
    // The badge goes at once, so the unread sum drops before any answer arrives.
    for (auto& row : ws->conversations) {
        if (row.id == message.id) {
            row.unread_count = 0;
            break;
        }
    }
    std::vector<Task> tasks;
    if (ws->panel == PanelKind::TeamChat) tasks.push_back(app.load_team(message.id));
    tasks.push_back(app.load_detail(message.id));
    tasks.push_back(app.mark_read(message.id));
    return batch(std::move(tasks));
}

namespace {

Task show_detail(App& app, Message::DetailLoaded message) {
    auto* ws = app.screen.workspace();
    if (!ledger::is_newer(ws->ledger.thread_shown, message.request)) return Task::none();
    if (!message.result) return app.fail(message.result.error());
    ws->detail = std::move(**message.result);
    ws->ledger.thread_shown = message.request;
    ledger::restore_replies(*ws, message.request);
    std::vector<Task> tasks;
    // A reply whose answer never came counts as sent once the thread shows it.
    if (replies::settle(*ws, message.id)) tasks.push_back(app.load_list());
    // So does a note, once the notes that come with the thread show it.
    replies::settle_side(*ws);
    if (auto previews = app.load_previews(); !previews.is_none())
        tasks.push_back(std::move(previews));
    // Only the first thread after the agent's opening: reloads and live updates leave the focus
    // where the agent has it.
    if (std::exchange(ws->focus_composer, false)) tasks.push_back(focus_widget(composer_id));
    if (tasks.empty()) return Task::none();
    if (tasks.size() == 1) return std::move(tasks.front());
    return batch(std::move(tasks));
}

} // namespace

Task detail_loaded(App& app, Message::DetailLoaded message) {
    auto* ws = app.screen.workspace();
    const bool again = ledger::settle(ws->ledger.threads, message.id, message.request);
    if (!is_open(*ws, message.id)) { // another conversation was opened: no reload for this one
        ledger::prune_replies(*ws);
        return Task::none();
    }
    const auto id = message.id;
    auto task = show_detail(app, std::move(message));
    return ledger::also(std::move(task), again ? app.load_detail(id) : Task::none());
}

Task toggle_panel(App& app, Message::TogglePanel message) {
    auto* ws = app.screen.workspace();
    ws->side_input.clear();
    if (ws->panel == message.kind)
        ws->panel.reset();
    else
        ws->panel = message.kind;
    // The notes come with the thread; only the team chat has a load of its own. Messages already
    // held stay on screen until the reload answers.
    if (ws->panel == PanelKind::TeamChat && ws->selected_id) return app.load_team(*ws->selected_id);
    return Task::none();
}

Task team_loaded(App& app, Message::TeamLoaded message) {
    auto* ws = app.screen.workspace();
    const bool again = ledger::settle(ws->ledger.teams, message.id, message.request);
    if (!is_open(*ws, message.id)) return Task::none();
    const auto id = message.id;
    auto shown = [&]() -> Task {
        if (!ledger::is_newer(ws->ledger.team_shown, message.request)) return Task::none();
        if (!message.result) return app.fail(message.result.error());
        ws->team_messages = std::move(*message.result);
        ws->ledger.team_shown = message.request;
        // A team message whose answer never came counts as posted once the team chat shows it.
        replies::settle_side(*ws);
        return Task::none();
    }();
    return ledger::also(std::move(shown), again ? app.load_team(id) : Task::none());
}

Task marked_read(App& app, Message::MarkedRead message) {
    auto* ws = app.screen.workspace();
    const bool again = ledger::settle(ws->ledger.reads, message.id, message.request);
    // A failure stays unseen: the row keeps the count the service gives, and the next opening or
    // live event marks it again.
    if (!message.error && is_open(*ws, message.id)) {
        ws->ledger.read_at = app.last_request;
        for (auto& row : ws->conversations) {
            if (row.id == message.id) {
                row.unread_count = 0;
                break;
            }
        }
    }
    // The agent saw what the waiting mark is for, even if another conversation is open now.
    return again ? app.mark_read(message.id) : Task::none();
}

} // namespace bv::conversation
