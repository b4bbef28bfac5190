/*
 * Drives the program's state: `boot` builds the first `App` and its start-up tasks, `update`
 * passes each message to `handle`, and `answer` screens replies that belong to a session. `handle`
 * checks the message's scope against the current screen, then visits the message variant into one
 * `apply` overload per type, most of which forward to a feature namespace. The `load_*` and
 * `mark_read` helpers get a request number from the ledger and turn it into a command that carries
 * its own copy of the token. The unread sum is taken before and after each handled message, and
 * only a change updates the tray.
 */
#include "core/attachments.hpp"
#include "core/conversation.hpp"
#include "core/dispatch.hpp"
#include "core/draft.hpp"
#include "core/inbox.hpp"
#include "core/ledger.hpp"
#include "core/mapping.hpp"
#include "core/message.hpp"
#include "core/previews.hpp"
#include "core/replies.hpp"
#include "core/session.hpp"
#include "core/state.hpp"
#include "core/tasks.hpp"

#include <string>
#include <utility>

namespace bv {

using toolkit::Action;
using toolkit::Task;

// The client is taken by value and owned by the state. The language is fixed here from the locale,
// before any task runs.
std::pair<App, Task> App::boot(std::string_view locale, api::Api api) {
    App app;
    app.api = std::move(api);
    app.language = i18n::from_locale(locale);
    // The four run together and answer in any order.
    auto start = batch({
        perform(command::Restore{}),
        Task::act(Action{.kind = Action::Kind::QueryAppearance,
                         .text = {},
                         .on_appearance = &appearance_message}),
        perform(command::ReadAutostart{}),
        deliver(Message::CreateTray{}),
    });
    return {std::move(app), std::move(start)};
}

// Adds the `unread_count` of every row in the list; rows holding 3, 0 and 2 give 5. The sign-in
// screen has no workspace and counts as zero.
std::uint32_t App::unread_sum() const {
    const auto* ws = screen.workspace();
    if (!ws) return 0;
    std::uint32_t sum = 0; // wraps around like the icon's counter always has
    for (const auto& row : ws->conversations)
        sum += row.unread_count;
    return sum;
}

// Measuring around `handle` means any arm that changes the rows, including a list reload or a
// sign-out, refreshes the icon without calling it itself. A sum of 5 gives the tooltip
// "Brambleview (5)" and the title "5"; a sum of 0 gives the bare name and an empty title.
Task App::update(Message message) {
    const auto before = unread_sum();
    auto task = handle(std::move(message));
    const auto after = unread_sum();
    // Only a changed sum touches the status bar; a failed call is retried by the next change.
    if (before != after && tray) {
        const auto count = std::to_string(after);
        tray->set_tooltip(after > 0 ? "Brambleview (" + count + ")" : std::string("Brambleview"));
        tray->set_title(after > 0 ? count : std::string());
    }
    return task;
}

// An answer is dropped only when all three hold: a workspace is shown, its token differs from the
// token the request was made with, and the message is inbox-scoped. With no workspace it goes on,
// and `handle` then turns away inbox messages by itself.
Task App::answer(SessionAnswer answer) {
    // It would clear the new session's busy flags while its own calls are on their way, empty the
    // composer it is writing in, or end it on the old session's refusal and delete its token.
    const auto* ws = screen.workspace();
    if (ws && ws->session.token != answer.token && scope(answer.message) == Scope::Inbox)
        return Task::none();
    return update(std::move(answer.message));
}

// Replaces the whole screen, so the new workspace starts empty apart from the session. It then
// starts the first list load and the notification permission request together.
Task App::enter(api::Session session) {
    Workspace ws;
    ws.session = std::move(session);
    // Whatever the previous screen held, the sign-in card's password included, goes here.
    screen = Screen::inbox(std::move(ws));
    return batch({load_list(), perform(command::NotificationPermission{})});
}

// A refused token ends the session. The card shows the expiry notice, and the stored token is
// deleted so the next start does not offer it again. Any other error becomes the workspace's error
// line, or is dropped when no workspace is shown.
Task App::fail(api::ApiError error) {
    if (error.kind == api::ApiError::Kind::Unauthorized) {
        auto focus = session::show_card(*this, i18n::Key::SessionExpired);
        return batch({perform(command::ForgetSession{}), std::move(focus)});
    }
    if (auto* ws = screen.workspace()) ws->error = session::error_key(error);
    return Task::none();
}

// `ledger::begin` advances `last_request` and records the number against the list. When it gives
// no number, nothing is sent. The command copies the token and the current filter, so a later tab
// switch cannot change a request already started.
Task App::load_list() {
    auto* ws = screen.workspace();
    if (!ws) return Task::none();
    const auto request = ledger::begin(last_request, ws->ledger.list);
    if (!request) return Task::none();
    return perform(
        command::LoadList{.token = ws->session.token, .filter = ws->filter, .request = *request});
}

// Works like `load_list`, but the ledger entry is kept per conversation id in the threads table.
Task App::load_detail(std::string_view id) {
    auto* ws = screen.workspace();
    if (!ws) return Task::none();
    const auto request = ledger::begin(last_request, ws->ledger.threads, std::string(id));
    if (!request) return Task::none();
    return perform(command::LoadDetail{
        .token = ws->session.token, .id = std::string(id), .request = *request});
}

// Works like `load_detail`, using the team-chat table of the ledger.
Task App::load_team(std::string_view id) {
    auto* ws = screen.workspace();
    if (!ws) return Task::none();
    const auto request = ledger::begin(last_request, ws->ledger.teams, std::string(id));
    if (!request) return Task::none();
    return perform(
        command::LoadTeam{.token = ws->session.token, .id = std::string(id), .request = *request});
}

// Works like `load_detail`, using the reads table; the answer comes back as `MarkedRead`.
Task App::mark_read(std::string_view id) {
    auto* ws = screen.workspace();
    if (!ws) return Task::none();
    const auto request = ledger::begin(last_request, ws->ledger.reads, std::string(id));
    if (!request) return Task::none();
    return perform(
        command::MarkRead{.token = ws->session.token, .id = std::string(id), .request = *request});
}

namespace {

// The arms, one overload per variant. Variants whose features are not part of the program yet
// fall to the template and change nothing.
template <class M>
Task apply(App&, M) {
    return Task::none();
}

Task apply(App& app, Message::Restored m) {
    return session::restored(app, std::move(m));
}
Task apply(App& app, Message::EmailChanged m) {
    return session::email_changed(app, std::move(m));
}
Task apply(App& app, Message::PasswordChanged m) {
    return session::password_changed(app, std::move(m));
}
Task apply(App& app, Message::SubmitSignIn) {
    return session::submit_sign_in(app);
}
Task apply(App& app, Message::SignedIn m) {
    return session::signed_in(app, std::move(m));
}
Task apply(App& app, Message::SignOut) {
    return session::sign_out(app);
}
Task apply(App& app, Message::SignedOut m) {
    return session::signed_out(app, m);
}
Task apply(App& app, Message::CloseRequested m) {
    return session::close_requested(app, m);
}
Task apply(App&, Message::Quit) {
    return act(Action::Kind::Quit);
}
Task apply(App&, Message::Noop) {
    return Task::none();
}

Task apply(App& app, Message::SetFilter m) {
    return inbox::set_filter(app, m);
}
Task apply(App& app, Message::ListLoaded m) {
    return inbox::list_loaded(app, std::move(m));
}
Task apply(App& app, Message::Tick) {
    return inbox::tick(app);
}

// Only the event is passed on; the method on `App` does the work.
Task apply(App& app, Message::Realtime m) {
    return app.on_realtime(std::move(m.event));
}

Task apply(App& app, Message::OpenConversation m) {
    return conversation::open(app, std::move(m));
}
Task apply(App& app, Message::DetailLoaded m) {
    return conversation::detail_loaded(app, std::move(m));
}
Task apply(App& app, Message::TogglePanel m) {
    return conversation::toggle_panel(app, m);
}
Task apply(App& app, Message::TeamLoaded m) {
    return conversation::team_loaded(app, std::move(m));
}
Task apply(App& app, Message::MarkedRead m) {
    return conversation::marked_read(app, std::move(m));
}
Task apply(App& app, Message::PreviewLoaded m) {
    return previews::loaded(app, std::move(m));
}
Task apply(App& app, Message::ThreadShown m) {
    return previews::thread_shown(app, std::move(m));
}

Task apply(App& app, Message::ComposerAction m) {
    return replies::composer_action(app, std::move(m));
}
Task apply(App& app, Message::Send) {
    return replies::send(app);
}
Task apply(App& app, Message::Sent m) {
    return replies::sent(app, std::move(m));
}
Task apply(App& app, Message::SetStatus m) {
    return replies::set_status(app, m);
}
Task apply(App& app, Message::TakeOver) {
    return replies::take_over(app);
}
Task apply(App& app, Message::ActionDone m) {
    return replies::action_done(app, std::move(m));
}
Task apply(App& app, Message::SideInput m) {
    return replies::side_input(app, std::move(m));
}
Task apply(App& app, Message::SubmitSide) {
    return replies::submit_side(app);
}
Task apply(App& app, Message::SidePosted m) {
    return replies::side_posted(app, std::move(m));
}
Task apply(App& app, Message::ToggleTranslation m) {
    return replies::toggle_translation(app, std::move(m));
}
Task apply(App& app, Message::Translated m) {
    return replies::translated(app, std::move(m));
}

Task apply(App& app, Message::AttachFiles) {
    return attachments::attach(app);
}
Task apply(App& app, Message::FilesPicked m) {
    return attachments::files_picked(app, std::move(m));
}
Task apply(App& app, Message::RemovePending m) {
    return attachments::remove_pending(app, m);
}

Task apply(App& app, Message::WindowFocused m) {
    app.focused = m.focused;
    return Task::none();
}

Task apply(App& app, Message::Appearance m) {
    app.dark = m.appearance == toolkit::Appearance::Dark;
    return Task::none();
}

Task apply(App& app, Message::UseDraft) {
    return ai_draft::use(app);
}
Task apply(App& app, Message::HideDraft) {
    return ai_draft::hide(app);
}

// The clipboard write is issued even when no workspace is shown; only the copied-message mark
// needs one.
Task apply(App& app, Message::CopyMessage m) {
    if (auto* ws = app.screen.workspace()) ws->copied_id = std::move(m.message_id);
    return Task::act(Action{
        .kind = Action::Kind::WriteClipboard, .text = std::move(m.text), .on_appearance = {}});
}

Task apply(App& app, Message::CreateTray) {
    // Created once: a failure is not retried, and the program runs without the icon.
    if (!app.tray)
        app.tray = tray::Tray::create(i18n::t(app.language, i18n::Key::OpenApp),
                                      i18n::t(app.language, i18n::Key::Quit));
    return Task::none();
}

// Every tray command other than Quit brings the window forward. The batch holds the unminimise
// action and the focus action.
Task apply(App&, Message::Tray m) {
    if (m.command == TrayCommand::Quit) return act(Action::Kind::Quit);
    return batch({act(Action::Kind::Unminimise), act(Action::Kind::Focus)});
}

// Holds the state the worker read back, so the check box shows what is really in effect.
Task apply(App& app, Message::Autostart m) {
    app.autostart = m.state;
    return Task::none();
}

Task apply(App&, Message::SetAutostart m) {
    // The check box shows the old state until the answer, which reads what is really in effect.
    return perform(command::SetAutostart{m.enabled});
}

Task apply(App&, const Message::OpenLink& m) {
    // Only secure web links reach the browser; any other scheme, or one in capitals, does nothing.
    if (!m.url.starts_with("https://")) return Task::none();
    return perform(command::OpenLink{m.url});
}

} // namespace

// Inbox-scoped messages need the workspace and sign-in messages need the login card. A message
// arriving on the wrong screen yields no task, so each arm can rely on the screen its scope names.
Task App::handle(Message message) {
    switch (scope(message)) {
    case Scope::Inbox:
        if (!screen.workspace()) return Task::none();
        break;
    case Scope::SignIn:
        if (!screen.login()) return Task::none();
        break;
    case Scope::Anywhere:
        break;
    }
    // For a type that has its own overload, that overload and the template match equally well, and
    // the non-template one wins the tie. Each listed type therefore reaches its own arm, and only
    // unlisted types fall to the template.
    return std::visit([this](auto&& m) { return apply(*this, std::move(m)); },
                      std::move(message.value));
}

} // namespace bv
