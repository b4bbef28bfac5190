// Keychains that exist but refuse to keep the token (see keychain_env.sh): a GNOME keyring
// without a login keyring (NoLoginKeyring cases, also StartableKeyring when the bus starts that
// keyring on first use), an unlocked one that is locked under the running program (LockedKeyring
// cases), and one whose daemon hangs (FrozenKeyring cases). A refused write is reported in one
// line; reading and deleting stay silent, but tell their callers what happened.

#include "keychain_test.hpp"
#include "keyring_control.hpp"
#include "session_store/session_store.hpp"
#include "support/support.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QVariant>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace bv::session_store {
namespace {

const auto* const app = testing::AddGlobalTestEnvironment(new test::QtApplication);

constexpr std::string_view refused_token = "tok-refused-never-logged";

// Storing gives exactly one line: the fixed beginning, the keychain's own (non-empty) reason and
// a line end, with nothing of the token in it. Loading and clearing afterwards say nothing.
void expect_one_line_for_the_refused_store() {
    ASSERT_TRUE(test::on_worker([] { return entry().has_value(); }));
    testing::internal::CaptureStderr();
    test::on_worker([] { store(refused_token); });
    const auto err = testing::internal::GetCapturedStderr();
    constexpr std::string_view prefix = "[brambleview] could not store the session: ";
    ASSERT_TRUE(err.starts_with(prefix)) << err;
    EXPECT_TRUE(err.ends_with('\n')) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::string_view reason(err.data() + prefix.size(), err.size() - prefix.size() - 1);
    EXPECT_NE(reason.find_first_not_of(" \t"), std::string_view::npos)
        << "the keychain's reason is missing";
    EXPECT_EQ(err.find(refused_token), std::string::npos) << err;
    EXPECT_EQ(err.find("tok-refused"), std::string::npos) << err;

    testing::internal::CaptureStderr();
    EXPECT_EQ(test::on_worker(load), std::nullopt);
    test::on_worker(clear);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

bool secret_service_running() {
    auto ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({QStringLiteral("org.freedesktop.secrets")});
    const auto reply = QDBusConnection::sessionBus().call(ask);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

TEST(NoLoginKeyring, RefusedStoreWritesOneLine) {
    ASSERT_TRUE(secret_service_running());
    expect_one_line_for_the_refused_store();
}

TEST(StartableKeyring, TheKeyringIsStartedByTheFirstUseAndRefusesTheStore) {
    // Usable only because the bus can start the keyring: nothing runs yet.
    ASSERT_FALSE(secret_service_running());
    expect_one_line_for_the_refused_store();
    EXPECT_TRUE(secret_service_running());
}

TEST(LockedKeyring, ATokenStoredBeforeTheLockIsNeitherReadNorReplaced) {
    ASSERT_TRUE(test::on_worker([] { return entry().has_value(); }));
    test::on_worker([] { store("tok-before-the-lock"); });
    ASSERT_EQ(test::on_worker(load), "tok-before-the-lock");

    // Locks the default keyring as the desktop does when the screen locks or time runs out.
    ASSERT_EQ(test::lock_keyring(), "");

    expect_one_line_for_the_refused_store();
}

TEST(LockedKeyring, ARefusedDeletionIsToldToTheCallerAndTheTokenOutlivesIt) {
    // Whatever an earlier case left locked.
    ASSERT_EQ(test::unlock_keyring(), "");
    test::on_worker([] { store("tok-kept-by-the-lock"); });
    ASSERT_EQ(test::lock_keyring(), "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(test::on_worker([] { return clear_within(default_deadline); }),
              std::unexpected(Failure::Refused));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "deleting stays silent";

    // Unlocked again, the keyring still holds the token that was to go.
    ASSERT_EQ(test::unlock_keyring(), "");
    EXPECT_EQ(test::on_worker(load), "tok-kept-by-the-lock");
    EXPECT_EQ(test::on_worker([] { return clear_within(default_deadline); }),
              (std::expected<void, Failure>()));
    EXPECT_EQ(test::on_worker(load), std::nullopt);
}

TEST(FrozenKeyring, EveryCallEndsAtItsDeadlineAndTheKeyringAnswersOnceThawed) {
    ASSERT_EQ(test::unlock_keyring(), "");
    test::on_worker([] { store("tok-before-the-freeze"); });
    ASSERT_EQ(test::on_worker(load), "tok-before-the-freeze");
    constexpr std::chrono::milliseconds deadline{300};
    {
        test::FrozenKeyring frozen;
        ASSERT_TRUE(frozen.frozen());
        EXPECT_EQ(test::on_worker([&] { return load_within(deadline); }),
                  std::unexpected(Failure::TimedOut));
        EXPECT_EQ(test::on_worker([] { return load(); }), std::nullopt)
            << "the default deadline gives none before the bus gives up";

        testing::internal::CaptureStderr();
        EXPECT_EQ(test::on_worker([&] { return store_within("tok-frozen", deadline); }),
                  std::unexpected(Failure::TimedOut));
        const auto err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err,
                  "[brambleview] could not store the session: the keychain did not answer within "
                  "0.3 s\n");

        testing::internal::CaptureStderr();
        EXPECT_EQ(test::on_worker([&] { return clear_within(deadline); }),
                  std::unexpected(Failure::TimedOut));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // The calls that were given up on still reach the keyring once it runs again, in the order
    // they were made: the store, then the deletion.
    EXPECT_TRUE(test::wait_until([] {
        const auto loaded = test::on_worker([] { return load_within(default_deadline); });
        return loaded.has_value() && !loaded->has_value();
    }));
    test::on_worker([] { store("tok-after-the-thaw"); });
    EXPECT_EQ(test::on_worker(load), "tok-after-the-thaw");
}

} // namespace
} // namespace bv::session_store
