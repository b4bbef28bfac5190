// The whole program against the service stand-in: signing in through the window, quitting, and
// starting again on the session kept in the keychain.

#include "harness/stand_in_test.hpp"
#include "session_store/session_store.hpp"
#include "ui/sign_in.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace bv::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Every test starts on the demo inbox with nothing stored in the keychain.
class Session : public StandInTest {};

// The first run signs in through the card, waits for the list and the live channel, and quits. The
// second run must restore the stored token with a session check alone, so exactly one login
// request is seen across both runs.
TEST_F(Session, SignInQuitAndStartAgainRestoresTheSession) {
    // Filled from the first run's workspace once the channel is live. It is then compared with the
    // keychain, with the request headers and with the second run's session.
    std::string token;
    {
        // Scoped so that the program is destroyed before the keychain is read and before the
        // second start.
        ProgramUnderTest program(stand_in().base_url());
        // No token is stored yet: the start screen gives way to the sign-in card.
        ASSERT_TRUE(program.until([&] { return program.on_sign_in(); }));
        // The card opens ready for typing the address.
        EXPECT_EQ(program.runtime().window()->focusWidget(),
                  program.runtime().find(ui::email_input_id));
        // sign_in returns once the button is clicked, not once the inbox is shown, so the list is
        // waited for separately below.
        ASSERT_TRUE(program.sign_in(StandIn::agent_email, stand_in().password()));
        program.runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-sign-in.png");
        ASSERT_TRUE(program.until([&] {
            const auto* ws = program.app().screen.workspace();
            return ws && ws->list_loaded;
        }));
        // The inbox opens the live channel with the session's token and announces the agent.
        std::optional<json> announced;
        // Set one second in the past so that the first poll reads the log at once instead of
        // waiting 100ms.
        auto last_look = std::chrono::steady_clock::now() - 1s;
        ASSERT_TRUE(program.until([&] {
            if (std::chrono::steady_clock::now() - last_look < 100ms) return false;
            last_look = std::chrono::steady_clock::now();
            for (auto& e : stand_in().live_log())
                if (e["kind"] == "event" && e["event"] == "join-agent") announced = e["payload"];
            return announced.has_value();
        }));
        EXPECT_EQ((*announced)["agentId"], "ag-mara");
        EXPECT_EQ((*announced)["tenantId"], "tn-orvane");
        // The announcement goes out just before the session says it is connected.
        ASSERT_TRUE(program.until(
            [&] { return program.app().screen.workspace()->connection == ConnectionState::Live; }));
        program.runtime().screenshot(BV_SCREENSHOT_DIR "/e2e-inbox.png");
        const auto* ws = program.app().screen.workspace();
        token = ws->session.token;
        // front() is the first live-channel entry, which carries the authorization header the
        // channel was opened with.
        EXPECT_EQ(stand_in().live_log().front()["authorization"], "Bearer " + token);
        EXPECT_EQ(ws->session.user.id, "ag-mara");
        // The total the inbox counts must equal the number of conversations it holds.
        EXPECT_EQ(ws->counts.total, ws->conversations.size());
        EXPECT_GT(program.app().unread_sum(), 0u);

        // Quit is found by its visible label text rather than by a widget id.
        ASSERT_TRUE(program.click_labelled("Quit"));
        ASSERT_TRUE(program.until([&] { return program.runtime().quit_requested(); }));
    }
    // Read on a worker thread because the keychain is reached only from worker threads. It must
    // hold the token the session used.
    EXPECT_EQ(off_main_thread([] { return session_store::load(); }), token);

    const auto logins = requests_to("", "/api/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    // The body is compared as exact text, so key order and the absence of spaces both matter.
    EXPECT_EQ(logins[0]["body"],
              R"({"email":"mara@orvane.example","password":")" + stand_in().password() + R"("})");
    EXPECT_EQ(logins[0]["headers"]["content-type"], "application/json");
    const auto lists = requests_to("", "/api/agent/conversations");
    ASSERT_FALSE(lists.empty());
    // The first list request asks for the first page, fifty conversations from offset zero.
    EXPECT_EQ(lists[0]["rawQuery"], "limit=50&offset=0");
    EXPECT_EQ(lists[0]["headers"]["authorization"], "Bearer " + token);

    // The sequence number of the last recorded request marks where the second start's requests
    // begin for the scan below.
    const auto before = stand_in().requests().back()["seq"].get<long>();
    {
        ProgramUnderTest program(stand_in().base_url());
        // No sign-in step: the stored token must take the program straight to the inbox.
        ASSERT_TRUE(program.until([&] { return program.on_inbox(); }));
        EXPECT_EQ(program.app().screen.workspace()->session.token, token);
        EXPECT_TRUE(program.until([&] { return program.app().screen.workspace()->list_loaded; }));
    }
    std::optional<json> check;
    // Keeps only the first session check sent after the mark.
    for (auto& r : stand_in().requests(before))
        if (r["path"] == "/api/auth/me" && !check) check = r;
    ASSERT_TRUE(check) << "the second start checked no session";
    EXPECT_EQ((*check)["method"], "GET");
    EXPECT_EQ((*check)["headers"]["authorization"], "Bearer " + token);
    // Still one login in the whole log, meaning the second start never sent credentials.
    EXPECT_TRUE(requests_to("", "/api/auth/login").size() == 1) << "signed in again";
}

// A rejected login must leave the card shown with an error key and send no second login.
TEST_F(Session, WrongPasswordStaysOnTheCardWithItsText) {
    ProgramUnderTest program(stand_in().base_url());
    ASSERT_TRUE(program.until([&] { return program.on_sign_in(); }));
    ASSERT_TRUE(program.sign_in(StandIn::agent_email, "not the password"));
    ASSERT_TRUE(program.until([&] {
        const auto* card = program.app().screen.login();
        return card && card->error.has_value();
    }));
    // The i18n key is compared, not a translated text, so the check holds in any locale.
    EXPECT_EQ(program.app().screen.login()->error, i18n::Key::WrongCredentials);
    EXPECT_EQ(requests_to("", "/api/auth/login").size(), 1u);
}

TEST_F(Session, ARefusedSessionCheckOpensTheCardAndForgetsTheToken) {
    {
        ProgramUnderTest program(stand_in().base_url());
        ASSERT_TRUE(program.until([&] { return program.on_sign_in(); }));
        ASSERT_TRUE(program.sign_in(StandIn::agent_email, stand_in().password()));
        ASSERT_TRUE(program.until([&] { return program.on_inbox(); }));
        ASSERT_TRUE(program.click_labelled("Quit"));
        ASSERT_TRUE(program.until([&] { return program.runtime().quit_requested(); }));
    }
    // The service has forgotten the session: the stored token is refused.
    stand_in().reset();
    {
        ProgramUnderTest program(stand_in().base_url());
        ASSERT_TRUE(program.until([&] {
            const auto* card = program.app().screen.login();
            return card && card->error.has_value();
        }));
        EXPECT_EQ(program.app().screen.login()->error, i18n::Key::SessionExpired);
        // Exactly one session check, the one that was refused.
        EXPECT_EQ(requests_to("", "/api/auth/me").size(), 1u);
        // The deletion can complete after the error is shown, so the keychain is polled until it
        // holds no token.
        ASSERT_TRUE(program.until(
            [&] { return !off_main_thread([] { return session_store::load(); }).has_value(); }));
    }
    // The refused token was deleted: the next start asks the service nothing.
    {
        ProgramUnderTest program(stand_in().base_url());
        // With no token stored, the card opens without an error.
        ASSERT_TRUE(program.until([&] { return program.on_sign_in(); }));
        EXPECT_FALSE(program.app().screen.login()->error.has_value());
        // The count stays at one: the third start sent no session check.
        EXPECT_EQ(requests_to("", "/api/auth/me").size(), 1u);
    }
}

} // namespace
} // namespace bv::e2e
