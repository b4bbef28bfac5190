#pragma once
// States, sessions and a recording menu-bar icon shared by the core's unit tests.

#include "core/command.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "core/tasks.hpp"
#include "core/tray.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bv::test {

// The token of session(), which the tasks it starts carry.
inline constexpr const char* token = "tok-1";

inline api::Session session(std::string token = test::token) {
    api::Session s;
    s.token = std::move(token);
    s.user.id = "agent-1";
    s.user.name = "Ada";
    s.user.status = "ONLINE";
    s.tenant_id = "tenant-1";
    return s;
}

// The signed-in agent's id in session().
inline const std::string agent = session().user.id;

inline api::ApiError failure(api::ApiError::Kind kind) {
    return api::ApiError::of(kind);
}

// A fresh inbox for the session, as entering it builds one.
inline Workspace workspace(api::Session s) {
    Workspace ws;
    ws.session = std::move(s);
    return ws;
}

inline App on_login(Login login = {}) {
    App app;
    app.screen = Screen{std::move(login)};
    return app;
}

inline App on_inbox(api::Session s = session()) {
    App app;
    app.screen = Screen::inbox(workspace(std::move(s)));
    return app;
}

inline api::ConversationSummary row(std::string id, std::uint32_t unread) {
    api::ConversationSummary r;
    r.id = std::move(id);
    r.status = "ACTIVE";
    r.unread_count = unread;
    return r;
}

// The tasks that entering the inbox starts for a session: the run's first request is the list.
inline toolkit::Task entered(const api::Session& s) {
    return batch(
        {perform(command::LoadList{.token = s.token, .filter = StatusFilter::All, .request = 1}),
         perform(command::NotificationPermission{})});
}

// The inbox as entering it leaves it: fresh, with its first list on its way.
inline Workspace entered_workspace(api::Session s) {
    auto ws = workspace(std::move(s));
    ws.ledger.list.in_flight = 1;
    return ws;
}

// The tasks of a refused session: the token goes, the card opens with the focus in its e-mail
// field.
inline toolkit::Task session_refused() {
    return batch({perform(command::ForgetSession{}), focus_widget(email_input_id)});
}

// The loads the core asks for with session()'s token.
inline toolkit::Task list_task(std::uint64_t request, StatusFilter filter = StatusFilter::All) {
    return perform(command::LoadList{.token = token, .filter = filter, .request = request});
}
inline toolkit::Task detail_task(const std::string& id, std::uint64_t request) {
    return perform(command::LoadDetail{.token = token, .id = id, .request = request});
}
inline toolkit::Task team_task(const std::string& id, std::uint64_t request) {
    return perform(command::LoadTeam{.token = token, .id = id, .request = request});
}
inline toolkit::Task read_task(const std::string& id, std::uint64_t request) {
    return perform(command::MarkRead{.token = token, .id = id, .request = request});
}

// A message of the thread, its text made of its id.
inline api::Message message(std::string id, std::string sender_type = "VISITOR") {
    api::Message m;
    m.id = std::move(id);
    m.content = "text of " + m.id;
    m.sender_type = std::move(sender_type);
    return m;
}

// A picked text file whose bytes are its name.
inline files::Outgoing file(std::string name) {
    return files::Outgoing{
        .name = name,
        .mime = "text/plain",
        .bytes = std::make_shared<const std::vector<std::uint8_t>>(name.begin(), name.end())};
}

// Records every tooltip and title the core sets on the menu-bar icon.
struct RecordingSurface : tray::Surface {
    std::vector<std::string> calls;
    bool set_tooltip(std::string_view text) override {
        calls.push_back("tooltip:" + std::string(text));
        return true;
    }
    bool set_title(std::string_view text) override {
        calls.push_back("title:" + std::string(text));
        return true;
    }
};

} // namespace bv::test
