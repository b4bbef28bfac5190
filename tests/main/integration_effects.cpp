// The effect runner against the service stand-in on loopback and a real keyring on a private
// session bus (run inside keychain_env.sh).

#include "main/effects.hpp"
#include "service.hpp"
#include "session_store/keychain_test.hpp"
#include "session_store/keyring_control.hpp"
#include "session_store/session_store.hpp"
#include "session_store/sign_out_mark.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace bv {
namespace {

// The keychain needs an application object; its calls run on worker threads, as in the program.
const auto* const environment = testing::AddGlobalTestEnvironment(new test::QtApplication);
using test::on_worker;

class EffectsTest : public testing::Test {
protected:
    void SetUp() override {
        // An unlocked keyring without the token, and no sign-out noted.
        ASSERT_EQ(test::unlock_keyring(), "");
        on_worker(session_store::clear);
        ASSERT_TRUE(on_worker([] { return session_store::set_signed_out(false); }));
    }

    Message run(Command command) {
        return on_worker([&] { return effects.run(command); });
    }

    test::Service service;
    Effects effects{api::Api::create(service.base_url())};
};

TEST_F(EffectsTest, SignInAnswersWithTheSessionOrWhyItWasRefused) {
    const auto refused = run(command::SignIn{test::agent_email, "wrong"});
    ASSERT_TRUE(refused.is<Message::SignedIn>());
    EXPECT_EQ(refused.get<Message::SignedIn>()->result,
              std::unexpected(api::ApiError::of(api::ApiError::Kind::BadCredentials)));

    const auto signed_in = run(command::SignIn{test::agent_email, test::agent_password});
    ASSERT_TRUE(signed_in.is<Message::SignedIn>());
    const auto& session = signed_in.get<Message::SignedIn>()->result;
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->token, test::agent_token);
    EXPECT_EQ(session->user.id, "agent-1");
    EXPECT_EQ(session->tenant_id, "tenant-1");
}

TEST_F(EffectsTest, RestoreUsesTheStoredTokenAndAnswersNoneWithoutOne) {
    EXPECT_EQ(run(command::Restore{}), Message(Message::Restored{std::nullopt}));
    EXPECT_TRUE(service.requests().empty()) << "no token, no request";

    EXPECT_EQ(run(command::StoreToken{test::agent_token}), Message(Message::Noop{}));
    const auto restored = run(command::Restore{});
    ASSERT_TRUE(restored.is<Message::Restored>());
    const auto& result = restored.get<Message::Restored>()->result;
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ((*result)->token, test::agent_token);

    // A token the service refuses comes back as the refusal.
    run(command::StoreToken{"stale"});
    EXPECT_EQ(run(command::Restore{}), Message(Message::Restored{std::unexpected(
                                           api::ApiError::of(api::ApiError::Kind::Unauthorized))}));

    EXPECT_EQ(run(command::ClearToken{}), Message(Message::SignedOut{.token_kept = false}));
    EXPECT_EQ(run(command::Restore{}), Message(Message::Restored{std::nullopt}));
    EXPECT_FALSE(on_worker(session_store::signed_out))
        << "a sign-out that went through leaves no note";
}

TEST_F(EffectsTest, ASignOutTheLockedKeyringRefusedIsNotUndoneByTheNextStart) {
    run(command::StoreToken{test::agent_token});
    ASSERT_EQ(test::lock_keyring(), "");
    EXPECT_EQ(run(command::ClearToken{}), Message(Message::SignedOut{.token_kept = true}));
    EXPECT_TRUE(on_worker(session_store::signed_out));

    // A sign-in while the keyring is still locked cannot store its token: the old one may still
    // be there, so the note stays.
    run(command::StoreToken{test::agent_token});
    EXPECT_TRUE(on_worker(session_store::signed_out));

    // Unlocked, the keyring holds the signed-out session's token, which the service still takes;
    // the start restores nothing and asks the service nothing, and the token goes now.
    ASSERT_EQ(test::unlock_keyring(), "");
    ASSERT_EQ(on_worker(session_store::load), test::agent_token);
    EXPECT_EQ(run(command::Restore{}), Message(Message::Restored{std::nullopt}));
    EXPECT_TRUE(service.requests().empty()) << "no request for a signed-out session";
    EXPECT_EQ(on_worker(session_store::load), std::nullopt);
    EXPECT_FALSE(on_worker(session_store::signed_out));

    // The next sign-in's token is restored as usual.
    run(command::StoreToken{test::agent_token});
    const auto restored = run(command::Restore{});
    ASSERT_TRUE(restored.is<Message::Restored>());
    const auto& result = restored.get<Message::Restored>()->result;
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ((*result)->token, test::agent_token);
}

TEST_F(EffectsTest, AFrozenKeyringHoldsNoCommandPastTheDeadline) {
    const Effects quick{api::Api::create(service.base_url()), std::chrono::milliseconds(300)};
    auto run_quick = [&quick](Command command) {
        return on_worker([&] { return quick.run(command); });
    };
    run_quick(command::StoreToken{test::agent_token});
    {
        test::FrozenKeyring frozen;
        ASSERT_TRUE(frozen.frozen());
        // The start goes on to the card with its reason, keeping the token.
        EXPECT_EQ(run_quick(command::Restore{}),
                  Message(Message::Restored{.result = std::nullopt, .keychain_timed_out = true}));
        EXPECT_TRUE(service.requests().empty());
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_quick(command::StoreToken{"another"}), Message(Message::Noop{}));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("did not answer"), std::string::npos);
        EXPECT_EQ(run_quick(command::ClearToken{}),
                  Message(Message::SignedOut{.token_kept = true}));
        EXPECT_EQ(run_quick(command::ForgetSession{}), Message(Message::Noop{}));
    }
    // Thawed, the signed-out session is still not restored.
    EXPECT_EQ(run_quick(command::Restore{}), Message(Message::Restored{std::nullopt}));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(EffectsTest, ForgettingTheSessionDeletesTheTokenInTheBackground) {
    run(command::StoreToken{test::agent_token});
    ASSERT_EQ(on_worker(session_store::load), test::agent_token);
    EXPECT_EQ(run(command::ForgetSession{}), Message(Message::Noop{}));
    EXPECT_TRUE(test::wait_until([] { return !on_worker(session_store::load).has_value(); }));
}

TEST_F(EffectsTest, TheListAnswerCarriesItsFilter) {
    service.set_rows({{"c1", 2}, {"c2", 0}});
    const auto loaded = run(command::LoadList{
        .token = test::agent_token, .filter = StatusFilter::Waiting, .request = 12});
    ASSERT_TRUE(loaded.is<Message::ListLoaded>());
    const auto& list = *loaded.get<Message::ListLoaded>();
    EXPECT_EQ(list.filter, StatusFilter::Waiting);
    EXPECT_EQ(list.request, 12u) << "the ledger tells answers apart by it";
    ASSERT_TRUE(list.result.has_value());
    ASSERT_EQ(list.result->conversations.size(), 2u);
    EXPECT_EQ(list.result->conversations[0].unread_count, 2u);

    const auto refused = run(command::LoadList{.token = "other", .filter = StatusFilter::All});
    EXPECT_EQ(refused.get<Message::ListLoaded>()->result,
              std::unexpected(api::ApiError::of(api::ApiError::Kind::Unauthorized)));
}

TEST_F(EffectsTest, APreviewThatIsNoPictureOrCannotBeFetchedEndsInNone) {
    // The service answers with JSON, not an image; an unreachable link fails the download.
    struct Case {
        const char* name;
        std::string link;
    };
    const Case cases[] = {
        {"not an image", service.base_url() + "/files/a1/x.png"},
        {"not a link", "https://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(command::LoadPreview{.attachment_id = "a1", .link = c.link}),
                  Message(Message::PreviewLoaded{"a1", std::nullopt}));
    }
}

TEST_F(EffectsTest, PickedFilesAreReadForTheConversationTheyWerePickedFor) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.png");
    std::ofstream(dir.path() / "a.txt") << "hello";
    const auto picked = run(command::ReadFiles{
        .id = "c7",
        .paths = {(dir.path() / "a.txt").string(), (dir.path() / "folder.png").string()}});
    ASSERT_TRUE(picked.is<Message::FilesPicked>());
    const auto& files = *picked.get<Message::FilesPicked>();
    EXPECT_EQ(files.id, "c7");
    ASSERT_EQ(files.results.size(), 2u);
    ASSERT_TRUE(files.results[0].has_value());
    EXPECT_EQ(files.results[0]->name, "a.txt");
    EXPECT_EQ(files.results[0]->mime, "text/plain");
    EXPECT_EQ(files.results[1], std::unexpected(i18n::Key::FileUnreadable));
}

TEST_F(EffectsTest, AReadMarkAnswersWithItsRequestAndAFailureIsKeptQuiet) {
    EXPECT_EQ(run(command::MarkRead{.token = test::agent_token, .id = "c1", .request = 7}),
              Message(Message::MarkedRead{"c1", 7, std::nullopt}));
    // No service on the port: the failure comes back for the ledger, and nothing is shown.
    const Effects unreachable{api::Api::create("https://127.0.0.1:1")};
    const auto failed = on_worker([&] {
        return unreachable.run(
            command::MarkRead{.token = test::agent_token, .id = "c1", .request = 8});
    });
    ASSERT_TRUE(failed.is<Message::MarkedRead>());
    EXPECT_EQ(failed.get<Message::MarkedRead>()->request, 8u);
    EXPECT_EQ(failed.get<Message::MarkedRead>()->error,
              api::ApiError::of(api::ApiError::Kind::Network));
    EXPECT_EQ(run(command::NotificationPermission{}), Message(Message::Noop{}));
}

} // namespace
} // namespace bv
