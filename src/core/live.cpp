// The live channel's events in the inbox. Events bring no conversation data: they keep the
// channel's command handle and state, and start reloads, read marks and notifications.
//
// Every event asks for its reloads, but the task builders merge them (ledger.hpp): while a load
// of the same kind and target is on its way, the event's reload waits behind it and runs once
// that answer is in. A burst of events so ends with the list and the open thread loaded after
// the last of them, as one reload per event would, at the cost of two loads instead of a burst.

#include "core/live.hpp"

#include "core/command.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "core/tasks.hpp"
#include "notify/preview.hpp"
#include "text/isolate.hpp"

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace bv {

namespace live {

std::string notification_title(Lang lang, i18n::Key label, i18n::Key fallback,
                               const std::optional<std::string>& name) {
    std::string title(i18n::t(lang, label));
    title += " \u00B7 ";
    // The name stands in our own words: isolated, it cannot reorder them.
    if (name)
        title += text::isolate(notify::preview(*name));
    else
        title += i18n::t(lang, fallback);
    return title;
}

} // namespace live

namespace {

using toolkit::Task;

Task notification(std::string title, std::string_view content) {
    return perform(command::Notify{.title = std::move(title), .body = notify::preview(content)});
}

Task connected(App& app, Workspace& ws, realtime::Event::Connected event) {
    // The new session has joined no room yet: the open conversation's events follow the join.
    if (ws.selected_id)
        event.commands.send(realtime::Command{.kind = realtime::Command::Kind::Join,
                                              .conversation_id = *ws.selected_id});
    ws.commands = std::move(event.commands);
    ws.connection = ConnectionState::Live;
    // Whatever happened while the channel was down is read again, as the minute's refresh does.
    return app.update(Message::Tick{});
}

Task disconnected(Workspace& ws) {
    ws.commands.reset();
    ws.connection = ConnectionState::Offline;
    return Task::none();
}

Task new_message(App& app, const Workspace& ws, const realtime::Event::NewMessage& event) {
    if (ws.selected_id != event.conversation_id) return app.load_list();
    std::vector<Task> tasks{app.load_list(), app.load_detail(event.conversation_id)};
    // The agent is looking at the thread, so the message counts as read.
    if (app.focused) tasks.push_back(app.mark_read(event.conversation_id));
    return batch(std::move(tasks));
}

Task conversation_changed(App& app, const Workspace& ws,
                          const realtime::Event::ConversationChanged& event) {
    if (!event.conversation_id || ws.selected_id != event.conversation_id) return app.load_list();
    return batch({app.load_list(), app.load_detail(*event.conversation_id)});
}

Task visitor_message(App& app, const Workspace& ws, const realtime::Notification& event) {
    // The agent sees it arrive in the open thread; the id stays unremembered, so the same
    // message raises a notification once the window has lost the focus.
    if (app.focused && ws.selected_id == event.conversation_id) return Task::none();
    if (!app.dedupe.first_time(event.message_id)) return Task::none();
    return notification(live::notification_title(app.language, i18n::Key::NewMessage,
                                                 i18n::Key::Visitor, event.visitor_name),
                        event.content);
}

Task team_message(App& app, const Workspace& ws, const realtime::TeamMessage& event) {
    const bool own = event.sender_id && *event.sender_id == ws.session.user.id;
    const bool on_screen =
        ws.panel == PanelKind::TeamChat && ws.selected_id == event.conversation_id;
    const Task reload = on_screen ? app.load_team(event.conversation_id) : Task::none();
    if (on_screen && (own || app.focused)) return reload;
    if (own) return Task::none();
    if (!app.dedupe.first_time(event.message_id)) return reload;
    auto notify = notification(live::notification_title(app.language, i18n::Key::TeamChat,
                                                        i18n::Key::TeamMember, event.sender_name),
                               event.content);
    if (!on_screen) return notify;
    return batch({reload, std::move(notify)});
}

} // namespace

toolkit::Task App::on_realtime(realtime::Event event) {
    auto* ws = screen.workspace();
    // Off the inbox the event goes, a connected session's handle with it.
    if (!ws) return Task::none();
    return std::visit(
        [&](auto&& e) -> Task {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, realtime::Event::Connected>)
                return connected(*this, *ws, std::move(e));
            else if constexpr (std::is_same_v<E, realtime::Event::Disconnected>)
                return disconnected(*ws);
            else if constexpr (std::is_same_v<E, realtime::Event::NewMessage>)
                return new_message(*this, *ws, e);
            else if constexpr (std::is_same_v<E, realtime::Event::ConversationChanged>)
                return conversation_changed(*this, *ws, e);
            else if constexpr (std::is_same_v<E, realtime::Notification>)
                return visitor_message(*this, *ws, e);
            else
                return team_message(*this, *ws, e);
        },
        std::move(event.value));
}

} // namespace bv
