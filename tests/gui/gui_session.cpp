// The program's session flow through the real runtime and renderer (offscreen), the effect
// runner, the service stand-in on loopback and a GNOME keyring on a private session bus (run
// inside keychain_env.sh). Screenshots of the start screen and the sign-in card land in
// build/screenshots/.

#include "../main/service.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "main/effects.hpp"
#include "main/program.hpp"
#include "session_store/keychain_test.hpp"
#include "session_store/keyring_control.hpp"
#include "session_store/session_store.hpp"
#include "session_store/sign_out_mark.hpp"
#include "support/support.hpp"
#include "toolkit/qt/runtime.hpp"
#include "ui/sign_in.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>

namespace bv {
namespace {

using i18n::Key;

// QT_QPA_PLATFORM only takes effect if set before the QApplication is made, since Qt picks its
// platform plugin then. Offscreen lets these tests run without a display.
QApplication& gui_app() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return toolkit::Runtime::application();
}

using test::on_worker;

// Whether some label in the window shows exactly `text`.
bool shows(const toolkit::Runtime& runtime, std::string_view text) {
    // A string_view need not end in a NUL, so it is converted with its explicit length.
    const auto wanted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Only visible labels count, so a hidden label still holding an old text does not end a wait.
    for (const auto* label : runtime.window()->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == wanted) return true;
    return false;
}

// The texts of the visible labels, for failure messages.
std::string labels(const toolkit::Runtime& runtime) {
    // Visible labels are bracketed and hidden ones parenthesised, so a failure message shows both.
    std::string out = runtime.window()->isVisible() ? "window shown: " : "window hidden: ";
    for (const auto* label : runtime.window()->findChildren<QLabel*>())
        out += (label->isVisible() ? "[" : "(") + label->text().toStdString() +
               (label->isVisible() ? "]" : ")");
    return out;
}

// One start of the program: the core booted for a locale on the stand-in, its effect runner and
// the runtime with its window.
struct Start {
    // Members initialise in declaration order: booted first, then effects from its api, program
    // from its App and runtime last. The runtime's callback captures this and calls effects.
    // Members are destroyed in reverse order, so the runtime goes before effects. Reordering the
    // declarations would use members before they exist.
    Start(std::string_view locale, const test::Service& service,
          std::chrono::milliseconds keychain_deadline = session_store::default_deadline)
        : booted(App::boot(locale, api::Api::create(service.base_url()))),
          effects(booted.first.api, keychain_deadline), program(booted.first),
          runtime(program, [this](const toolkit::Payload& c) { return effects(c); }) {}

    const App& app() const { return program.app(); }

    // first is the booted App, and second is the start task that tests hand to runtime.start.
    std::pair<App, toolkit::Task> booted;
    Effects effects;
    AppProgram program;
    toolkit::Runtime runtime;
};

class SessionGui : public testing::Test {
protected:
    // The application is made once for the whole suite, since a process holds only one
    // QApplication.
    static void SetUpTestSuite() { gui_app(); }
    // Every test starts with the keyring unlocked, no stored token and the signed-out mark
    // cleared, so no session carries over from an earlier test.
    void SetUp() override {
        ASSERT_EQ(test::unlock_keyring(), "");
        on_worker(session_store::clear);
        ASSERT_TRUE(on_worker([] { return session_store::set_signed_out(false); }));
    }

    // How often the service was asked to check a session.
    std::size_t session_checks() const {
        const auto requests = service.requests();
        return static_cast<std::size_t>(
            std::count(requests.begin(), requests.end(), "GET /api/auth/me"));
    }

    test::Service service;
};

TEST_F(SessionGui, SignInFailsWithTheWrongPasswordThenSucceedsAndTheNextStartRestores) {
    {
        Start start("en_GB", service);
        start.runtime.start(start.booted.second);
        // No token is stored: the start screen gives way to an empty card.
        ASSERT_TRUE(start.runtime.process_until([&] { return start.app().screen.login(); }));
        ASSERT_NE(start.runtime.find(ui::email_input_id), nullptr);
        EXPECT_FALSE(start.app().screen.login()->error.has_value());

        // The address is typed with surrounding spaces to check that the request trims it while
        // the field keeps it.
        ASSERT_TRUE(start.runtime.type(ui::email_input_id, " ada@example.com "));
        ASSERT_TRUE(start.runtime.type(ui::password_input_id, "wrong"));
        // The button acts once the card has been drawn with both fields filled.
        ASSERT_TRUE(start.runtime.process_until([&] {
            const auto* button = start.runtime.find(ui::sign_in_button_id);
            return button && button->isEnabled();
        }));
        ASSERT_TRUE(start.runtime.click(ui::sign_in_button_id));
        const auto wrong = i18n::t(Lang::English, Key::WrongCredentials);
        ASSERT_TRUE(start.runtime.process_until([&] { return shows(start.runtime, wrong); }))
            << labels(start.runtime);
        const auto* email = start.runtime.find_as<QLineEdit>(ui::email_input_id);
        const auto* password = start.runtime.find_as<QLineEdit>(ui::password_input_id);
        ASSERT_NE(email, nullptr);
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(email->text(), QString(" ada@example.com ")) << "the card keeps what was typed";
        EXPECT_TRUE(password->text().isEmpty());
        // Exactly one sign-in request was sent for the wrong password.
        const auto bodies = service.sign_in_bodies();
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(bodies[0]).value("email", ""), "ada@example.com")
            << "the request carries the address trimmed";

        ASSERT_TRUE(start.runtime.type(ui::password_input_id, test::agent_password));
        EXPECT_TRUE(start.runtime.process_until([&] { return !shows(start.runtime, wrong); }))
            << "typing clears the error";
        // Enter in the password field signs in just as the button does.
        ASSERT_TRUE(start.runtime.press_key(ui::password_input_id, Qt::Key_Return));
        ASSERT_TRUE(start.runtime.process_until([&] { return start.app().screen.workspace(); }));
        EXPECT_EQ(start.runtime.find(ui::email_input_id), nullptr);
        EXPECT_EQ(start.app().screen.workspace()->session.token, test::agent_token);
        // The keychain is polled rather than read once, since the token may be stored after the
        // workspace appears.
        EXPECT_TRUE(bv::test::wait_until([] {
            return on_worker(session_store::load) == test::agent_token;
        })) << "the token is in the keychain";
        EXPECT_TRUE(start.runtime.process_until(
            [&] { return start.app().screen.workspace()->list_loaded; }));
    }
    {
        // The second start finds the token and opens the inbox without showing the card.
        Start start("en_GB", service);
        // card_seen accumulates over every pass of the wait, so a card shown only briefly before
        // the inbox is still caught.
        bool card_seen = false;
        start.runtime.start(start.booted.second);
        ASSERT_TRUE(start.runtime.process_until([&] {
            card_seen =
                card_seen || start.app().screen.login() || start.runtime.find(ui::email_input_id);
            return start.app().screen.workspace() != nullptr;
        }));
        EXPECT_FALSE(card_seen);
        EXPECT_EQ(start.app().screen.workspace()->session.user.id, "agent-1");
        EXPECT_EQ(on_worker(session_store::load), test::agent_token);
    }
}

// With the keyring locked, signing out cannot delete the token, and the app says so. The next
// start must then neither reuse that token nor check it with the service.
TEST_F(SessionGui, ASignOutTheLockedKeyringRefusedIsToldAndNotUndoneByTheNextStart) {
    on_worker([] { session_store::store(test::agent_token); });
    {
        Start start("en_GB", service);
        start.runtime.start(start.booted.second);
        ASSERT_TRUE(start.runtime.process_until([&] { return start.app().screen.workspace(); }));
        ASSERT_EQ(test::lock_keyring(), "");
        start.runtime.post(Message{Message::SignOut{}});
        const auto kept = i18n::t(Lang::English, Key::TokenNotDeleted);
        ASSERT_TRUE(start.runtime.process_until([&] { return shows(start.runtime, kept); }))
            << labels(start.runtime);
    }
    // Unlocked (the agent logged in anew), the keyring still holds the token, and the service
    // would take it; the next start shows the card and does not ask.
    ASSERT_EQ(test::unlock_keyring(), "");
    ASSERT_EQ(on_worker(session_store::load), test::agent_token);
    // This snapshots the session checks before the next start, so any check that start made would
    // raise the count.
    const auto checks = session_checks();
    {
        Start start("en_GB", service);
        start.runtime.start(start.booted.second);
        ASSERT_TRUE(start.runtime.process_until([&] { return start.app().screen.login(); }));
        EXPECT_FALSE(start.app().screen.login()->error.has_value());
        EXPECT_EQ(session_checks(), checks);
        EXPECT_TRUE(bv::test::wait_until([] { return !on_worker(session_store::load); }))
            << "the start deletes the kept token";
    }
}

// Freezing the keyring means loading the token gets no answer. With a 500 ms deadline the start
// must give up, show the timeout reason and check no session. After the thaw the token is still
// stored, so the timeout deleted nothing.
TEST_F(SessionGui, AFrozenKeyringHoldsTheStartOnlyToItsDeadline) {
    on_worker([] { session_store::store(test::agent_token); });
    test::FrozenKeyring frozen;
    ASSERT_TRUE(frozen.frozen());
    Start start("en_GB", service, std::chrono::milliseconds(500));
    start.runtime.start(start.booted.second);
    const auto reason = i18n::t(Lang::English, Key::KeychainTimedOut);
    ASSERT_TRUE(start.runtime.process_until([&] { return shows(start.runtime, reason); }))
        << labels(start.runtime);
    EXPECT_EQ(session_checks(), 0u);
    frozen.thaw();
    EXPECT_EQ(on_worker(session_store::load), test::agent_token) << "the token stays";
}

// Task::none() starts no restore, so the screens come only from the posted messages: a restore
// that timed out on the keychain, then a sign-out that kept the token. Each locale is shot in
// light and dark.
TEST_F(SessionGui, ScreenshotsOfTheCardsKeychainTexts) {
    struct Case {
        const char* locale;
        const char* name;
    };
    for (const Case c :
         {Case{"en_US", "en"}, Case{"tr_TR", "tr"}, Case{"de_DE", "de"}, Case{"es_ES", "es"}}) {
        for (const bool dark : {false, true}) {
            const std::string suffix = std::string(c.name) + (dark ? "-dark" : "-light");
            SCOPED_TRACE(suffix);
            Start start(c.locale, service);
            start.runtime.start(toolkit::Task::none());
            start.runtime.post(Message{Message::Appearance{dark ? toolkit::Appearance::Dark
                                                                : toolkit::Appearance::Light}});
            start.runtime.post(
                Message{Message::Restored{.result = std::nullopt, .keychain_timed_out = true}});
            // The language is read from the app as booted for the locale, so the expected texts
            // match what the card shows.
            const auto lang = start.app().language;
            const auto reason = i18n::t(lang, Key::KeychainTimedOut);
            // Waiting on both the appearance and the text keeps the screenshot from catching the
            // previous theme.
            ASSERT_TRUE(start.runtime.process_until([&] {
                return start.app().dark == dark && shows(start.runtime, reason);
            })) << labels(start.runtime);
            EXPECT_TRUE(start.runtime.screenshot(BV_SCREENSHOT_DIR "/sign-in-keychain-timed-out-" +
                                                 suffix + ".png"));

            start.runtime.post(Message{Message::SignedOut{.token_kept = true}});
            const auto kept = i18n::t(lang, Key::TokenNotDeleted);
            ASSERT_TRUE(start.runtime.process_until([&] { return shows(start.runtime, kept); }))
                << labels(start.runtime);
            EXPECT_TRUE(start.runtime.screenshot(BV_SCREENSHOT_DIR "/sign-in-token-kept-" + suffix +
                                                 ".png"));
        }
    }
}

// With no restore task the start screen stays until Restored is posted. That lets it be shot with
// its loading text, then the empty card, then the card showing the wrong-credentials error.
TEST_F(SessionGui, ScreenshotsOfTheStartScreenAndTheCard) {
    struct Case {
        const char* locale;
        const char* name;
    };
    for (const Case c : {Case{"en_US", "en"}, Case{"tr_TR", "tr"}}) {
        for (const bool dark : {false, true}) {
            const std::string suffix = std::string(c.name) + (dark ? "-dark" : "-light");
            SCOPED_TRACE(suffix);
            Start start(c.locale, service);
            // The start screen stays while nothing answers the restore.
            start.runtime.start(toolkit::Task::none());
            start.runtime.post(Message{Message::Appearance{dark ? toolkit::Appearance::Dark
                                                                : toolkit::Appearance::Light}});
            ASSERT_TRUE(start.runtime.process_until([&] { return start.app().dark == dark; }));
            const auto lang = start.app().language;
            ASSERT_TRUE(shows(start.runtime, i18n::t(lang, Key::Loading)));
            EXPECT_TRUE(start.runtime.screenshot(BV_SCREENSHOT_DIR "/start-" + suffix + ".png"));

            // A Restored with no result brings up the empty sign-in card.
            start.runtime.post(Message{Message::Restored{std::nullopt}});
            ASSERT_TRUE(start.runtime.process_until(
                [&] { return start.runtime.find(ui::email_input_id) != nullptr; }));
            EXPECT_TRUE(start.runtime.screenshot(BV_SCREENSHOT_DIR "/sign-in-" + suffix + ".png"));

            // The address is filled first, as a failed sign-in would find it, and then the
            // BadCredentials answer is posted.
            start.runtime.post(Message{Message::EmailChanged{"ada@example.com"}});
            start.runtime.post(Message{Message::SignedIn{
                std::unexpected(api::ApiError::of(api::ApiError::Kind::BadCredentials))}});
            const auto wrong = i18n::t(lang, Key::WrongCredentials);
            ASSERT_TRUE(start.runtime.process_until([&] { return shows(start.runtime, wrong); }))
                << labels(start.runtime);
            EXPECT_TRUE(
                start.runtime.screenshot(BV_SCREENSHOT_DIR "/sign-in-error-" + suffix + ".png"));
        }
    }
}

} // namespace
} // namespace bv
