// The inbox's list: choosing a status tab, the list's answers and the periodic refresh.

#include "core/inbox.hpp"

#include "core/tasks.hpp"

#include <utility>

namespace bv::inbox {

using toolkit::Task;

Task set_filter(App& app, Message::SetFilter message) {
    auto* ws = app.screen.workspace();
    ws->filter = message.filter;
    // The old rows stay until the new page arrives; the sidebar shows that it is loading.
    ws->list_loaded = false;
    return app.load_list();
}

Task list_loaded(App& app, Message::ListLoaded message) {
    auto* ws = app.screen.workspace();
    if (message.filter != ws->filter) return Task::none(); // answers a tab no longer chosen
    if (!message.result) return app.fail(message.result.error());
    ws->conversations = std::move(message.result->conversations);
    ws->counts = message.result->counts;
    ws->list_loaded = true;
    ws->error.reset();
    return Task::none();
}

Task tick(const App& app) {
    const auto* ws = app.screen.workspace();
    if (!ws->selected_id) return app.load_list();
    return batch({app.load_list(), app.load_detail(*ws->selected_id)});
}

} // namespace bv::inbox
