// The live inbox end to end: the real program in-process against the service stand-in, with a
// real notification server (dunst, whose printed records the test reads) and a real keyring, all
// started by live_env.sh. The stand-in's test controls write as visitors and colleagues, emit
// events and cut the live connections.

#include "desktop/system_tray.hpp"
#include "harness/program.hpp"
#include "harness/stand_in.hpp"
#include "session_store/session_store.hpp"
#include "support/support.hpp"
#include "ui/chat.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bv::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// One notification as the server received it.
struct Received {
    // Each field is empty when the record has no such line; the defaulted equality compares all
    // three, so EXPECT_EQ against a whole Received fails if any one differs.
    std::string app, summary, body;
    friend bool operator==(const Received&, const Received&) = default;
};

// Lets gtest print a Received in a failed expectation instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Received& r) {
    return out << "{" << r.app << " | " << r.summary << " | " << r.body << "}";
}

// Reads the whole file at once; a file that is missing or cannot be opened gives an empty string,
// which callers treat as no notifications yet.
std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of a line "\t<key>: '<value>'" of a record that dunst prints.
std::string field(const std::string& record, const std::string& key) {
    const auto start = record.find("\t" + key + ": '");
    if (start == std::string::npos) return {};
    // Skips the tab, the key and the three characters ": '". Example: in "\tbody: 'Hi'\n" the key
    // starts at 0, so `from` is 0 + 4 + 4 = 8, the 'H'; the closing "'\n" is found at 10, and the
    // value is the 2 characters "Hi".
    const auto from = start + key.size() + 4;
    const auto end = record.find("'\n", from);
    // A value with no closing quote followed by a newline runs to the end of the record.
    return record.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

class LiveInbox : public ::testing::Test {
protected:
    static void SetUpTestSuite() { stand_in_ = &StandIn::shared(); }

    void SetUp() override {
        gui_application();
        // The notification log's path comes from the environment the script sets up; without it no
        // notification could be read, so the test stops here.
        const char* log = std::getenv("BV_NOTIFY_LOG");
        ASSERT_NE(log, nullptr) << "run inside live_env.sh";
        log_ = log;
        stand_in_->reset();
        // Clearing the stored session means a test never starts with a token an earlier test left
        // behind.
        off_main_thread([] { session_store::clear(); });
        // The log outlives a single test; counting its records now makes received() skip them, so
        // later counts cover only this test's notifications.
        seen_ = received().size();
    }

    // Every notification the server has received since the test began, oldest first.
    std::vector<Received> received() const {
        std::vector<Received> out;
        const auto text = read_all(log_);
        // Records open with "{\n" and close with "\n}"; each search resumes one character past the
        // last opening.
        for (auto at = text.find("{\n"); at != std::string::npos; at = text.find("{\n", at + 1)) {
            const auto end = text.find("\n}", at);
            // The server may still be appending the last record, so an unclosed one is left for a
            // later call rather than parsed half written.
            if (end == std::string::npos) break; // still being written
            // The `+ 1` keeps the newline before the closing brace, so the last field still ends
            // in "'\n" and field() finds its end.
            const auto record = text.substr(at, end - at + 1);
            out.push_back(
                {field(record, "appname"), field(record, "summary"), field(record, "body")});
        }
        // Fewer records than were counted in SetUp means the log shrank; nothing is reported then,
        // rather than slicing past the end.
        if (out.size() < seen_) return {};
        return {out.begin() + static_cast<std::ptrdiff_t>(seen_), out.end()};
    }

    // The printed records of every notification so far, as the server received them.
    std::string printed() const { return read_all(log_); }

    // A signed-in program whose live channel is connected and whose list has arrived.
    std::unique_ptr<ProgramUnderTest> signed_in() {
        auto program = std::make_unique<ProgramUnderTest>(stand_in_->base_url());
        // EXPECT rather than ASSERT here: gtest's ASSERT macros return from the function, which
        // only compiles in functions that return void.
        EXPECT_TRUE(program->until([&] { return program->on_sign_in(); }));
        EXPECT_TRUE(program->sign_in(StandIn::agent_email, stand_in_->password()));
        // Waits for the list, the live connection and the service having read the announcement;
        // without the last, events emitted next could reach no one.
        EXPECT_TRUE(program->until([&] {
            const auto* ws = program->app().screen.workspace();
            return ws && ws->list_loaded && ws->connection == ConnectionState::Live &&
                   stand_in_->agent_announced();
        })) << "the inbox never went live";
        return program;
    }

    // Waits until the live channel is connected again and the service has read its announcement,
    // without which the tenant's events would not reach it.
    static void live_again(ProgramUnderTest& program) {
        // Allows up to a minute, since going live again has to wait out the cut and any refusal
        // the test set up.
        ASSERT_TRUE(program.until(
            [&] {
                return inbox(program).connection == ConnectionState::Live &&
                       stand_in_->agent_announced();
            },
            60s));
    }

    // Dereferences the workspace without a check, so it may only be called while the program shows
    // the inbox.
    static const Workspace& inbox(const ProgramUnderTest& program) {
        return *program.app().screen.workspace();
    }

    // Moves the focus to a window of the test's own, as when the agent works in another program.
    void unfocus(ProgramUnderTest& program) {
        // Kept in a member so the other window lives until the fixture is destroyed; a local would
        // be destroyed, and its focus lost, on return.
        other_ = std::make_unique<QWidget>();
        other_->resize(200, 100);
        other_->show();
        other_->activateWindow();
        QApplication::setActiveWindow(other_.get());
        // Fails if the program still counts itself focused, since then no notification would be
        // expected.
        ASSERT_TRUE(program.until([&] { return !program.app().focused; }))
            << "the window kept the focus";
    }

    // Waits, processing the program's events, until the server has received `count`
    // notifications; gives them.
    std::vector<Received> notifications(ProgramUnderTest& program, std::size_t count) {
        // The wait's result is ignored: whatever arrived, even too few or too many, is returned so
        // the caller's count check reports the real number.
        program.until([&] { return received().size() >= count; }, 30s);
        return received();
    }

    // A label of the window that reads `text` exactly.
    static bool shows(ProgramUnderTest& program, const std::string& text) {
        // Only visible labels whose whole text matches count; a label hidden by a screen change
        // does not.
        for (auto* label : program.runtime().window()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QString::fromStdString(text)) return true;
        return false;
    }

    // Static so the static helpers such as live_again can reach it; set once per suite in
    // SetUpTestSuite.
    static inline StandIn* stand_in_ = nullptr;
    std::filesystem::path log_;
    std::size_t seen_ = 0;
    std::unique_ptr<QWidget> other_;
};

TEST_F(LiveInbox, TheSidebarShowsTheChannelLive) {
    auto program = signed_in();
    ASSERT_TRUE(program->until([&] { return shows(*program, "Live"); }));
    EXPECT_FALSE(shows(*program, "Connecting…"));
    program->runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-live-inbox.png");
    // Switches to the dark appearance so the same screen is captured in both.
    program->runtime().post(Message{Message::Appearance{toolkit::Appearance::Dark}});
    program->until([&] { return program->app().dark; });
    // Lets the window repaint in the new appearance before it is captured.
    program->runtime().process_events();
    program->runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-live-inbox-dark.png");
}

TEST_F(LiveInbox, AVisitorMessageWhileUnfocusedUpdatesTheInboxAndNotifiesOnce) {
    auto program = signed_in();
    // Taken before the message is written, so the later check can expect exactly one more.
    const auto unread_before = program->app().unread_sum();
    unfocus(*program);

    const auto written = stand_in_->control(
        "POST", "visitor-message",
        {{"conversationId", "cv-1002"}, {"content", "Is my parcel on its way?"}})["message"];
    const auto got = notifications(*program, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Received{"Brambleview", "New message · \u2068Ayşe Demir\u2069",
                                "Is my parcel on its way?"}));
    // The list follows: the service counts one more unread message.
    EXPECT_TRUE(program->until([&] { return program->app().unread_sum() == unread_before + 1; }));
    // Keeps the server's printed records beside the screenshots for inspection.
    std::ofstream(BV_SCREENSHOT_DIR "/e2e-notification.txt") << printed();

    // The connection ends and a new one starts; the service announces the same message again.
    stand_in_->close_sockets();
    ASSERT_TRUE(
        program->until([&] { return inbox(*program).connection == ConnectionState::Offline; }));
    live_again(*program);
    // The same message id and content as the one already notified, as a service resends after a
    // reconnect.
    stand_in_->emit_event(
        "notification:message",
        json::array(
            {{{"conversationId", "cv-1002"},
              {"message",
               {{"id", written["id"]}, {"content", written["content"]}, {"senderType", "VISITOR"}}},
              {"visitor", {{"userName", "Ayşe Demir"}}}}}));
    // A later message shows that the repeat has been handled before it: events keep their order.
    stand_in_->visitor_message("cv-1001", "Hello again");
    // Absence cannot be waited for, so the later message serves as the marker: once its
    // notification is in, the repeat has been handled, and two in total means it raised none.
    const auto after = notifications(*program, 2);
    ASSERT_EQ(after.size(), 2u) << "the repeated message raised a notification";
    // The service names this visitor by e-mail only.
    EXPECT_EQ(after[1].summary, "New message · \u2068jonas.weber@example.com\u2069");
    EXPECT_EQ(after[1].body, "Hello again");
}

TEST_F(LiveInbox, TheOpenThreadFollowsTheVisitorAndAfterACutIsReloadedWithTheReplyKept) {
    auto program = signed_in();
    // Opens the conversation the way the agent does, by clicking its entry in the list.
    ASSERT_TRUE(program->click_labelled("\u2068Ayşe Demir\u2069"));
    // Yields the detail only while it is the conversation clicked, so a different thread on screen
    // counts as not loaded.
    const auto thread = [&]() -> const api::ConversationDetail* {
        const auto& detail = inbox(*program).detail;
        return detail && detail->id == "cv-1002" ? &*detail : nullptr;
    };
    ASSERT_TRUE(program->until([&] { return thread() != nullptr; }));
    // Looks for the program joining that conversation's room among live entries after `since`; 0
    // searches the whole log.
    const auto joined = [&](long since) {
        for (const auto& e : stand_in_->live_log(since))
            if (e["kind"] == "event" && e["event"] == "join-conversation" &&
                e["payload"]["conversationId"] == "cv-1002")
                return true;
        return false;
    };
    ASSERT_TRUE(program->until([&] { return joined(0); })) << "the open room was not joined";
    // A half-written reply that the cut later in the test must leave in place.
    ASSERT_TRUE(program->runtime().type(ui::composer_id, "Let me check"));
    ASSERT_TRUE(program->until([&] { return inbox(*program).composer.text == "Let me check"; }));

    unfocus(*program);
    stand_in_->visitor_message("cv-1002", "Any news?");
    ASSERT_TRUE(program->until([&] {
        return thread() && !thread()->messages.empty() &&
               thread()->messages.back().content == "Any news?";
    })) << "the open thread did not follow";
    const auto got = notifications(*program, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0],
              (Received{"Brambleview", "New message · \u2068Ayşe Demir\u2069", "Any news?"}));
    program->runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-live-thread.png");

    // Every connection is cut, and the live channel is refused for a while.
    stand_in_->control("POST", "live-refuse", {{"refuse", true}});
    // The last live entry and request numbers before the cut, so the checks after it count only
    // what happened afterwards.
    const auto log_before =
        stand_in_->live_log().empty() ? 0L : stand_in_->live_log().back()["seq"].get<long>();
    const auto before = stand_in_->requests().back()["seq"].get<long>();
    stand_in_->control("POST", "drop-connections");
    ASSERT_TRUE(
        program->until([&] { return inbox(*program).connection == ConnectionState::Offline; }));
    // Connections are allowed again only after the program has been seen offline.
    stand_in_->control("POST", "live-refuse", {{"refuse", false}});
    live_again(*program);
    // Searching after `log_before` means only a join made on the new connection counts.
    EXPECT_TRUE(program->until([&] { return joined(log_before); }))
        << "the open room was not joined again";
    // True once a successful read of `path` has been logged after the cut.
    const auto reloaded = [&](const std::string& path) {
        for (const auto& r : stand_in_->requests(before))
            if (r["path"] == path && r["method"] == "GET" && r["status"] == 200) return true;
        return false;
    };
    EXPECT_TRUE(program->until([&] {
        return reloaded("/api/agent/conversations") && reloaded("/api/agent/conversations/cv-1002");
    })) << "the list and the open thread were not read again";
    // The reload after the cut must not have emptied the composer.
    EXPECT_EQ(inbox(*program).composer.text, "Let me check");
    ASSERT_NE(program->runtime().find(ui::composer_id), nullptr);
}

TEST_F(LiveInbox, AnAttachmentLinkOpensWithTheSystemsOpener) {
    // The opener on PATH is a script of the test's own that writes down its arguments.
    test::TempDir bin;
    const auto args = bin.path() / "args";
    {
        // The script writes its arguments to a side file and renames it only when done, so the
        // existence check below never sees a half-written file.
        std::ofstream script(bin.path() / "xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args.string()
               << ".part'\nmv '" << args.string() << ".part' '" << args.string() << "'\n";
    }
    // Owner read, write and execute, so the script can be run.
    std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
    // Prepending the script's directory makes it the opener found first on PATH; the old PATH is
    // restored at the end.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);

    auto program = signed_in();
    program->runtime().post(Message{Message::OpenConversation{"cv-1004"}});
    ASSERT_TRUE(program->until([&] {
        const auto& detail = inbox(*program).detail;
        return detail && detail->id == "cv-1004";
    }));
    const auto& messages = inbox(*program).detail->messages;
    ASSERT_FALSE(messages.empty());
    ASSERT_FALSE(messages.front().attachments.empty());
    const auto link = messages.front().attachments.front().link();
    ASSERT_TRUE(link.has_value());
    ASSERT_TRUE(link->starts_with(stand_in_->base_url() + "/")) << *link;

    QAbstractButton* chip = nullptr;
    // Retried until the chip has been drawn: the first visible label starting with the file name
    // is found, and its ancestors are walked to the nearest button, the clickable chip.
    ASSERT_TRUE(program->until([&] {
        for (auto* label : program->runtime().window()->findChildren<QLabel*>())
            if (label->isVisible() &&
                label->text().remove(QChar(0x200B)).startsWith(u"\u2068invoice-2024-0815.pdf"))
                for (QWidget* w = label->parentWidget(); w && !chip; w = w->parentWidget())
                    chip = qobject_cast<QAbstractButton*>(w);
        return chip != nullptr;
    }));
    chip->click();
    EXPECT_TRUE(program->until([&] { return std::filesystem::exists(args); }))
        << "the opener never ran";
    // Exactly one argument, the link, each on its own line as the script prints them.
    EXPECT_EQ(read_all(args), *link + "\n");
    ::setenv("PATH", path.c_str(), 1);
}

TEST_F(LiveInbox, ATeamMessageWhileUnfocusedNotifiesOnceAndTheAgentsOwnNever) {
    auto program = signed_in();
    unfocus(*program);

    // The agent's own team message, then a colleague's.
    stand_in_->control(
        "POST", "team-message",
        {{"conversationId", "cv-1003"}, {"agentId", "ag-mara"}, {"content", "Mine"}});
    // Kept so the same message can be emitted again after the reconnect below.
    const auto posted = stand_in_->control(
        "POST", "team-message",
        {{"conversationId", "cv-1003"}, {"agentId", "ag-teo"}, {"content", "Can you\ntake this?"}});
    // The agent's own message went first, so a single notification that is the colleague's shows
    // the own one raised none.
    const auto got = notifications(*program, 1);
    ASSERT_EQ(got.size(), 1u);
    // The newline in the colleague's message appears as a space in the notification body.
    EXPECT_EQ(got[0], (Received{"Brambleview", "Team chat · \u2068Teo Alvarez\u2069",
                                "Can you take this?"}));

    stand_in_->close_sockets();
    ASSERT_TRUE(
        program->until([&] { return inbox(*program).connection == ConnectionState::Offline; }));
    live_again(*program);
    // The colleague's message again with its original content and id, as a resend after
    // reconnecting.
    stand_in_->emit_event("collab:message:new", json::array({{{"conversationId", "cv-1003"},
                                                              {"message", posted["message"]}}}));
    stand_in_->control("POST", "team-message",
                       {{"conversationId", "cv-1003"}, {"agentId", "ag-teo"}, {"content", "Ping"}});
    // The later "Ping" is the marker: two notifications in all means the repeat raised none.
    const auto after = notifications(*program, 2);
    ASSERT_EQ(after.size(), 2u) << "the repeated team message raised a notification";
    EXPECT_EQ(after[1].body, "Ping");
}

TEST_F(LiveInbox, ATeamMessageReloadsTheTeamChatOnScreenAndNotifiesOnlyWhileUnfocused) {
    auto program = signed_in();
    program->runtime().post(Message{Message::OpenConversation{"cv-1003"}});
    ASSERT_TRUE(program->until([&] {
        const auto& detail = inbox(*program).detail;
        return detail && detail->id == "cv-1003";
    }));
    // Retried because the panel's button may not be on screen right after the conversation opens.
    ASSERT_TRUE(program->until([&] { return program->click_labelled("Team chat"); }));
    ASSERT_TRUE(program->until([&] { return inbox(*program).team_messages.has_value(); }));
    const auto shown = [&](const std::string& content) {
        const auto& team = inbox(*program).team_messages;
        if (!team) return false;
        for (const auto& m : *team)
            if (m.content == content) return true;
        return false;
    };

    unfocus(*program);
    stand_in_->control(
        "POST", "team-message",
        {{"conversationId", "cv-1003"}, {"agentId", "ag-teo"}, {"content", "Seen?"}});
    // The team chat on screen reloads whether or not the window has the focus.
    EXPECT_TRUE(program->until([&] { return shown("Seen?"); })) << "the team chat did not reload";
    const auto got = notifications(*program, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, "Seen?");

    // Back in the window with the team chat in sight: it reloads and nothing is announced.
    auto* window = program->runtime().window();
    // Gives the focus back to the program's window through both the window and the application.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(program->until([&] { return program->app().focused; }));
    stand_in_->control(
        "POST", "team-message",
        {{"conversationId", "cv-1003"}, {"agentId", "ag-teo"}, {"content", "Hello?"}});
    EXPECT_TRUE(program->until([&] { return shown("Hello?"); }));
    // A visitor message in another conversation marks that the team message before it has been
    // handled.
    stand_in_->visitor_message("cv-1001", "Still there?");
    const auto after = notifications(*program, 2);
    ASSERT_EQ(after.size(), 2u);
    // Were "Hello?" announced, it would be the second notification instead of the marker.
    EXPECT_EQ(after[1].body, "Still there?") << "the team message in sight was announced";
}

TEST_F(LiveInbox, AfterEveryConnectionIsCutTheInboxGoesLiveAgainAndReloads) {
    auto program = signed_in();
    // The service refuses new live connections for a while, so the cut shows.
    stand_in_->control("POST", "live-refuse", {{"refuse", true}});
    // Zero when nothing has been logged, so every later request counts.
    const auto before =
        stand_in_->requests().empty() ? 0L : stand_in_->requests().back()["seq"].get<long>();
    stand_in_->control("POST", "drop-connections");
    ASSERT_TRUE(
        program->until([&] { return inbox(*program).connection == ConnectionState::Offline; }));
    // The sidebar shows the cut, not only the state.
    ASSERT_TRUE(program->until([&] { return shows(*program, "Offline"); }));
    program->runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-live-offline.png");

    stand_in_->control("POST", "live-refuse", {{"refuse", false}});
    live_again(*program);
    EXPECT_TRUE(program->until([&] { return shows(*program, "Live"); }));
    // Whatever happened meanwhile is read again.
    EXPECT_TRUE(program->until([&] {
        // Any successful list read after the cut counts as the reload.
        for (const auto& r : stand_in_->requests(before))
            if (r["path"] == "/api/agent/conversations" && r["status"] == 200) return true;
        return false;
    }));
}

TEST_F(LiveInbox, ASessionRefusedMidwayReturnsToSignInWithItsText) {
    auto program = signed_in();
    // Every later read of the list is refused as unauthorised.
    stand_in_->answer({{"path", "/api/agent/conversations"},
                       {"method", "GET"},
                       {"status", 401},
                       {"body", {{"success", false}, {"error", "Unauthorized"}}}});
    // Any live event reloads the list, which the service now refuses.
    stand_in_->emit_event("conversation:updated", json::array({{{"conversationId", "cv-1004"}}}));
    ASSERT_TRUE(program->until([&] { return program->on_sign_in(); }));
    // The sign-in screen carries the expired-session text rather than no error.
    EXPECT_EQ(program->app().screen.login()->error, i18n::Key::SessionExpired);
    EXPECT_TRUE(program->until(
        [&] { return shows(*program, "Your session expired. Please sign in again."); }));
    // The store is read off the main thread; the refused token must be gone from it.
    EXPECT_TRUE(program->until([&] {
        return !off_main_thread([] { return session_store::load(); }).has_value();
    })) << "the refused token was kept";
}

TEST_F(LiveInbox, TheStartAtLoginBoxSwitchesTheAutostartEntry) {
    // The autostart folder follows XDG: XDG_CONFIG_HOME when set and not empty, otherwise
    // "~/.config".
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const auto entry =
        (config && *config ? std::filesystem::path(config)
                           : std::filesystem::path(std::getenv("HOME")) / ".config") /
        "autostart" / "Brambleview.desktop";
    // Removed first, so the program starts with autostart off whatever an earlier run left.
    std::filesystem::remove(entry);
    auto program = signed_in();
    ASSERT_TRUE(program->until([&] { return program->app().autostart == AutostartState::Off; }));
    // Looked up again at each use rather than kept, so every check reads the checkbox as now
    // shown.
    const auto box = [&]() -> QCheckBox* {
        for (auto* b : program->runtime().window()->findChildren<QCheckBox*>())
            if (b->isVisible() && b->text() == "Start at login") return b;
        return nullptr;
    };
    ASSERT_TRUE(program->until([&] { return box() != nullptr; }));
    EXPECT_FALSE(box()->isChecked());

    // Each click must switch both the program's state and the file on disk.
    box()->click();
    ASSERT_TRUE(program->until([&] { return program->app().autostart == AutostartState::On; }));
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(program->until([&] { return box() && box()->isChecked(); }));

    box()->click();
    ASSERT_TRUE(program->until([&] { return program->app().autostart == AutostartState::Off; }));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(program->until([&] { return box() && !box()->isChecked(); }));
}

// The program's own menu-bar icon on the display's tray (run on the xcb platform): what the core
// sets on it is recorded on its way to the real icon.
class LiveTray : public LiveInbox {
protected:
    // Wraps the real tray surface: each call records what the core set, then passes it on and
    // returns the real surface's result.
    struct Recording : tray::Surface {
        std::shared_ptr<tray::Surface> real;
        std::string tooltip = "Brambleview", title;
        bool set_tooltip(std::string_view text) override {
            tooltip = text;
            return real->set_tooltip(text);
        }
        bool set_title(std::string_view text) override {
            title = text;
            return real->set_title(text);
        }
    };

    void SetUp() override {
        LiveInbox::SetUp();
        // Each tray the program makes is wrapped, and the wrapper kept in `icon_` for the tests;
        // when no real tray can be made, a null surface is returned and `icon_` stays null.
        tray::install_factory([this](std::string_view open, std::string_view quit) {
            auto real = desktop::system_tray(open, quit);
            if (!real) return std::shared_ptr<tray::Surface>();
            icon_ = std::make_shared<Recording>();
            icon_->real = std::move(real);
            return std::shared_ptr<tray::Surface>(icon_);
        });
    }
    // The installed factory captures `this`, which does not outlive the test, so it is removed
    // here.
    void TearDown() override { tray::install_factory({}); }

    // The icon's menu item with the id `id`, or null.
    static QAction* menu_item(const char* id) {
        // Searches every top-level menu for an action whose object name is `id`.
        for (auto* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget))
                for (auto* action : menu->actions())
                    if (action->objectName() == id) return action;
        return nullptr;
    }

    // The docked icon as the display shows it, or a null pixmap while it is not docked.
    static QPixmap docked_icon() {
        for (auto* widget : QApplication::topLevelWidgets()) {
            // Only the toolkit's own tray icon window, and only while visible, is grabbed.
            if (QByteArray(widget->metaObject()->className()) != "QSystemTrayIconSys" ||
                !widget->isVisible())
                continue;
            const auto at = widget->mapToGlobal(QPoint(0, 0));
            // An icon still at the screen origin is treated as not yet placed by the display.
            if (at == QPoint(0, 0)) continue;
            return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), widget->width(),
                                                                widget->height());
        }
        return {};
    }

    std::shared_ptr<Recording> icon_;
};

TEST_F(LiveTray, TheTooltipAndBadgeFollowTheUnreadSum) {
    auto program = signed_in();
    ASSERT_TRUE(program->app().tray.has_value()) << "no icon on the display's tray";
    ASSERT_NE(icon_, nullptr);
    // The count on the icon follows the sum of unread messages: with 3, the tooltip reads
    // "Brambleview (3)" and the title "3".
    const auto sum = program->app().unread_sum();
    ASSERT_GT(sum, 0u);
    EXPECT_EQ(icon_->tooltip, "Brambleview (" + std::to_string(sum) + ")");
    EXPECT_EQ(icon_->title, std::to_string(sum));

    stand_in_->visitor_message("cv-1003", "One more question");
    ASSERT_TRUE(program->until([&] { return program->app().unread_sum() == sum + 1; }));
    EXPECT_EQ(icon_->tooltip, "Brambleview (" + std::to_string(sum + 1) + ")");
    EXPECT_EQ(icon_->title, std::to_string(sum + 1));
    QPixmap shown;
    // Retried until the icon has been docked and can be grabbed.
    ASSERT_TRUE(program->until([&] { return !(shown = docked_icon()).isNull(); }));
    // Saved four times larger so the count can be read in the picture.
    shown.scaled(shown.size() * 4).save(BV_SCREENSHOT_DIR "/e2e-tray-count.png");

    ASSERT_TRUE(program->click_labelled("Sign out"));
    ASSERT_TRUE(program->until([&] { return program->on_sign_in(); }));
    // Signing out drops the count from both tooltip and title.
    EXPECT_EQ(icon_->tooltip, "Brambleview");
    EXPECT_EQ(icon_->title, "");
}

TEST_F(LiveTray, OpenBringsBackTheClosedWindowAndQuitEndsTheProgramKeepingTheToken) {
    auto program = signed_in();
    ASSERT_TRUE(program->app().tray.has_value()) << "no icon on the display's tray";
    const auto token = inbox(*program).session.token;
    auto* window = program->runtime().window();
    // Closing the window on the inbox only minimises it.
    window->close();
    // Closing does not ask the program to quit; the window only goes out of sight.
    ASSERT_TRUE(program->until([&] { return window->isMinimized(); }));
    ASSERT_FALSE(program->runtime().quit_requested());

    auto* open = menu_item("open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open Brambleview");
    // Triggered through the icon's menu, as the agent would, rather than by calling the window.
    open->trigger();
    EXPECT_TRUE(program->until([&] { return !window->isMinimized() && window->isVisible(); }));

    auto* quit = menu_item("quit");
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    ASSERT_TRUE(program->until([&] { return program->runtime().quit_requested(); }));
    // Quitting, unlike signing out, leaves the stored token in place.
    EXPECT_EQ(off_main_thread([] { return session_store::load(); }), token);
}

} // namespace
} // namespace bv::e2e
