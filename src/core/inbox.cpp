// The inbox's list: choosing a status tab, the list's answers and the periodic refresh.

#include "core/inbox.hpp"

#include "core/ledger.hpp"
#include "core/tasks.hpp"

#include <utility>

namespace bv::inbox {

using toolkit::Task;

namespace {

// The open conversation's read mark is on its way, or was answered after the list was asked for:
// the list may still count the messages the agent has read.
bool read_since(const Workspace& ws, std::uint64_t request) {
    if (!ws.selected_id) return false;
    if (ws.ledger.reads.contains(*ws.selected_id)) return true;
    return ws.ledger.read_at && request <= *ws.ledger.read_at;
}

Task show(App& app, Message::ListLoaded message) {
    auto* ws = app.screen.workspace();
    if (message.filter != ws->filter) return Task::none(); // answers a tab no longer chosen
    if (!ledger::is_newer(ws->ledger.list_shown, message.request)) return Task::none();
    if (!message.result) return app.fail(message.result.error());
    ws->conversations = std::move(message.result->conversations);
    ws->counts = message.result->counts;
    ws->list_loaded = true;
    ws->error.reset();
    ws->ledger.list_shown = message.request;
    if (read_since(*ws, message.request)) {
        for (auto& row : ws->conversations) {
            if (row.id == *ws->selected_id) {
                row.unread_count = 0;
                break;
            }
        }
    }
    return Task::none();
}

} // namespace

Task set_filter(App& app, Message::SetFilter message) {
    auto* ws = app.screen.workspace();
    ws->filter = message.filter;
    // The old rows stay until the new page arrives; the sidebar shows that it is loading.
    ws->list_loaded = false;
    return app.load_list();
}

Task list_loaded(App& app, Message::ListLoaded message) {
    const bool again = ledger::settle(app.screen.workspace()->ledger.list, message.request);
    auto task = show(app, std::move(message));
    // The reload that waited loads the tab chosen now; after a failure too, unless the session
    // ended with it.
    return ledger::also(std::move(task), again ? app.load_list() : Task::none());
}

Task tick(App& app) {
    const auto* ws = app.screen.workspace();
    if (!ws->selected_id) return app.load_list();
    const auto open = *ws->selected_id;
    return batch({app.load_list(), app.load_detail(open)});
}

} // namespace bv::inbox
