#pragma once
// The whole application state. It lives on the main thread and only `App::update` changes it; the
// views read it. Everything here is plain data so that views and tests can build and compare it.

#include "api/api.hpp"
#include "api/error.hpp"
#include "api/kinds.hpp"
#include "api/records.hpp"
#include "core/box.hpp"
#include "core/ledger.hpp"
#include "core/preview_keeping.hpp"
#include "core/tray.hpp"
#include "files/outgoing.hpp"
#include "files/preview.hpp"
#include "i18n/i18n.hpp"
#include "notify/dedupe.hpp"
#include "realtime/event.hpp"
#include "toolkit/element.hpp"
#include "toolkit/style.hpp"
#include "toolkit/subscription.hpp"
#include "toolkit/task.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace bv {

// The state of the live channel, shown in the sidebar.
enum class ConnectionState { Connecting, Live, Offline };

// Whether the program starts at login; unknown until the system has been asked.
enum class AutostartState { Unknown, Off, On };

// A translation asked for one message of the open conversation.
struct Translation {
    struct Pending { // asked for, no text yet
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    struct Done {
        std::string text;
        friend bool operator==(const Done&, const Done&) = default;
    };
    std::variant<Pending, Done> value;

    static Translation pending() { return {Pending{}}; }
    static Translation done(std::string text) { return {Done{std::move(text)}}; }
    bool is_pending() const { return std::holds_alternative<Pending>(value); }
    // The translated text, or null while pending.
    const std::string* text() const {
        const auto* done = std::get_if<Done>(&value);
        return done ? &done->text : nullptr;
    }
    friend bool operator==(const Translation&, const Translation&) = default;
};

// What a reply on its way took from its conversation's composer: the composer's text as it stood
// and the files. Its answer takes away only that: a draft taken into the composer or files picked
// meanwhile are for the next reply. When no answer comes, the thread tells whether it arrived.
struct ReplyInFlight {
    std::string id; // the conversation replied to
    std::string composer;
    std::vector<files::Outgoing> files;
    std::string text;                 // as sent: the composer's text trimmed
    // Ids of the thread's messages when it went, sorted; none when the thread was not loaded, and
    // then nothing the thread shows later can be told apart from an earlier reply.
    std::optional<std::vector<std::string>> earlier;
    friend bool operator==(const ReplyInFlight&, const ReplyInFlight&) = default;
};

// A team message or note on its way, or one that went out whole and got no answer: the team chat
// or the notes it was posted to then tell whether it arrived.
struct SidePost {
    std::string id; // the conversation posted to
    PanelKind kind = PanelKind::TeamChat;
    std::string input; // the side input as it stood
    std::string text;  // as posted: the input trimmed
    // Ids of the team chat's messages or of the notes when it went, sorted; none when they were
    // not loaded, and then nothing shown later can be told apart from an earlier post.
    std::optional<std::vector<std::string>> earlier;
    friend bool operator==(const SidePost&, const SidePost&) = default;
};

// The reply being written in a conversation that is not the open one, kept until it is opened
// again.
struct Unsent {
    toolkit::EditorContent composer;
    std::vector<files::Outgoing> files;
    friend bool operator==(const Unsent&, const Unsent&) = default;
};

// The sign-in card. The password exists nowhere else in the state.
struct Login {
    std::string email;
    std::string password;
    bool busy = false;              // a sign-in request is in flight
    std::optional<i18n::Key> error; // shown on the card
    friend bool operator==(const Login&, const Login&) = default;
};

// The signed-in inbox, built afresh each time it is entered. Fields that own storage first, in
// this order; the plain values follow.
struct Workspace {
    api::Session session; // its token goes into every call; its user is the agent
    std::vector<api::ConversationSummary> conversations; // the current list page
    std::optional<std::string> selected_id;              // the open conversation
    std::optional<api::ConversationDetail> detail;       // none while loading
    toolkit::EditorContent composer;                     // the reply being written
    std::optional<std::string> copied_id;                // api::Message whose text was copied
    std::map<std::string, Translation> translations;     // by api::Message id
    std::optional<std::string> hidden_draft;             // message whose AI draft was used/hidden
    std::vector<files::Outgoing> pending_files;          // at most 5, for the next reply
    std::optional<ReplyInFlight> reply;                  // what the reply on its way took
    std::map<std::string, Unsent> unsent;                // by conversation id, for those not open
    // By conversation id: replies that went out whole and got no answer. Each counts as sent
    // once its conversation's thread shows it; until then what it took stays.
    std::map<std::string, ReplyInFlight> in_doubt;
    // By attachment id: the previews kept decoded; none while on their way or after failing.
    // Previews not asked for yet, or dropped to stay within the budget, have no entry.
    std::map<std::string, std::optional<files::Preview>> previews;
    PreviewKeeping preview_keeping; // what of the thread's previews is kept, loading or waiting
    std::optional<std::vector<api::CollabMessage>> team_messages; // none until loaded
    std::string side_input;                                       // the side panel's input
    std::optional<SidePost> side_post;          // the team message or note on its way
    std::optional<SidePost> side_in_doubt;      // one that went out whole and got no answer
    std::optional<realtime::Commands> commands; // the live channel's handle while connected
    Ledger ledger; // the reloads on their way, and which answers are shown

    api::Counts counts;       // per-status counts of the last page
    bool list_loaded = false; // the list for the current filter has arrived
    bool sending = false;     // a reply is in flight
    bool action_busy = false; // a status change or take-over is in flight
    bool side_busy = false;   // a team message or note is in flight
    // The agent opened the conversation: its composer takes the keyboard focus when its thread
    // first shows, unless the agent has begun typing elsewhere by then.
    bool focus_composer = false;
    ConnectionState connection = ConnectionState::Connecting;
    std::optional<PanelKind> panel;
    StatusFilter filter = StatusFilter::All;
    std::optional<i18n::Key> error; // the inbox's error line

    // Defined in state.cpp: each goes through every member above, done once there instead of in
    // every file that holds or compares an inbox.
    Workspace();
    Workspace(const Workspace& other);
    Workspace(Workspace&& other) noexcept;
    Workspace& operator=(const Workspace& other);
    Workspace& operator=(Workspace&& other) noexcept;
    ~Workspace();
    friend bool operator==(const Workspace&, const Workspace&);
};

// The current screen.
struct Screen {
    struct Starting { // the stored session is being restored
        friend bool operator==(const Starting&, const Starting&) = default;
    };
    using Login = bv::Login;
    using Workspace = Box<bv::Workspace>;

    std::variant<Starting, Login, Workspace> value;

    static Screen starting();
    // A fresh card: empty e-mail and password, not busy, with the given error.
    static Screen sign_in(std::optional<i18n::Key> error = std::nullopt);
    static Screen inbox(bv::Workspace ws);

    bool is_starting() const { return std::holds_alternative<Starting>(value); }
    bv::Login* login() { return std::get_if<bv::Login>(&value); }
    const bv::Login* login() const { return std::get_if<bv::Login>(&value); }
    bv::Workspace* workspace() {
        auto* box = std::get_if<Workspace>(&value);
        return box ? &**box : nullptr;
    }
    const bv::Workspace* workspace() const {
        const auto* box = std::get_if<Workspace>(&value);
        return box ? &**box : nullptr;
    }
    friend bool operator==(const Screen&, const Screen&);
};

struct Message;
struct SessionAnswer;

// The application: the screen plus what lives for the whole run. Its operations are defined in
// the core library (bv_core); the views (ui::view, ui::title, ui::theme) only read the fields.
struct App {
    api::Api api; // every request task gets a clone
    Screen screen = Screen::starting();
    notify::Dedupe dedupe;          // notified message ids, kept across sign-outs
    std::optional<tray::Tray> tray; // the menu-bar icon, once created
    bool focused = true;            // the window has keyboard focus
    bool dark = false;              // the system appearance is dark
    AutostartState autostart = AutostartState::Unknown;
    Lang language = Lang::English; // fixed for the run
    // The last number given to an inbox request. Numbered for the whole run, an answer to an
    // earlier inbox never passes for one of the current inbox.
    std::uint64_t last_request = 0;

    // The initial state for the system locale identifier, with the start-up tasks: restoring the
    // session, asking for the appearance, reading start at login and creating the menu-bar icon.
    // The client is built on the service of the build unless one is given.
    static std::pair<App, toolkit::Task> boot(std::string_view locale);
    static std::pair<App, toolkit::Task> boot(std::string_view locale, api::Api api);

    // Applies one message and keeps the menu-bar icon in step with the unread sum.
    toolkit::Task update(Message message);
    // Applies the answer of a call made for a session like `update`, unless it belongs to the
    // inbox and the inbox shown is another session's: signed out and in again while the call was
    // on its way, the new session must not take the old one's answer.
    toolkit::Task answer(SessionAnswer answer);
    // Applies one message under the dispatch rule; only `update` calls it.
    toolkit::Task handle(Message message);
    // Shows a fresh inbox for the session; returns its start tasks.
    toolkit::Task enter(api::Session session);
    // Reports a failed inbox call: a refused session ends it, anything else goes to the inbox's
    // error line. Returns the deletion of the stored token when the session ends, else nothing.
    toolkit::Task fail(api::ApiError error);

    // The inbox's service tasks; each gives no task when the inbox is not shown, nor while one
    // of its kind and target is on its way: it then runs once that one is answered (ledger.hpp).
    toolkit::Task load_list();
    toolkit::Task load_detail(std::string_view id);
    toolkit::Task load_team(std::string_view id);
    toolkit::Task mark_read(std::string_view id);
    // The previews of the open thread's image attachments whose turn has come: those in view
    // first, then the nearest while the budget has room, a few at a time (preview_keeping.hpp);
    // marks each as asked for. No task off the inbox or while the thread is loading.
    toolkit::Task load_previews();

    // Applies one event of the live channel to the inbox (live.cpp).
    toolkit::Task on_realtime(realtime::Event event);

    // The sum of the listed conversations' unread counts (wrapping at 2^32); 0 off the inbox.
    std::uint32_t unread_sum() const;

    // The window's streams and timers to run while this state holds; asked again after every
    // batch of messages. The program adds its own streams: the tray menu, and the live channel
    // named by `live_channel`.
    std::vector<toolkit::Subscription> subscription() const;
    // The live channel to keep connected: the inbox session's; none off the inbox. The connection
    // lives as long as the session does; a change of the agent's status alone keeps it.
    std::optional<realtime::Identity> live_channel() const;
};

} // namespace bv
