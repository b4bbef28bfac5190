// Without a usable keychain (see keychain_env.sh): run once on a session bus where no keychain
// service runs or can be started (the NoSecretService cases) and once with no session bus at all
// (the NoSessionBus cases); the UnusableKeychain cases hold for both.

#include "keychain_test.hpp"
#include "session_store/session_store.hpp"

#include <QDBusConnection>
#include <QString>
#include <gtest/gtest.h>

#include <optional>

namespace bv::session_store {
namespace {

const auto* const app = testing::AddGlobalTestEnvironment(new test::QtApplication);

TEST(UnusableKeychain, EveryOperationDoesNothingAndSaysNothing) {
    EXPECT_FALSE(test::on_worker([] { return entry().has_value(); }));
    testing::internal::CaptureStderr();
    EXPECT_EQ(test::on_worker(load), std::nullopt);
    test::on_worker([] { store("tok-never-logged"); });
    test::on_worker(clear);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(NoSecretService, TheBusIsThere) {
    // Without it the cases above would only repeat the ones without a bus.
    EXPECT_TRUE(QDBusConnection::sessionBus().isConnected());
}

// Whichever keychain service appears on the bus makes the keychain usable, and it stops being
// usable when the service leaves. A second connection of the test owns the name for the while.
TEST(NoSecretService, AnyKeychainServiceOnTheBusMakesItUsable) {
    const char* const names[] = {"org.freedesktop.secrets", "org.kde.kwalletd5",
                                 "org.kde.kwalletd"};
    auto owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "service-owner");
    ASSERT_TRUE(owner.isConnected());
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(owner.registerService(QString::fromLatin1(name)));
        EXPECT_TRUE(test::on_worker([] { return entry().has_value(); }));
        ASSERT_TRUE(owner.unregisterService(QString::fromLatin1(name)));
        EXPECT_FALSE(test::on_worker([] { return entry().has_value(); }));
    }
    // A name that is no keychain does not count.
    ASSERT_TRUE(owner.registerService(QStringLiteral("org.freedesktop.Notifications")));
    EXPECT_FALSE(test::on_worker([] { return entry().has_value(); }));
    QDBusConnection::disconnectFromBus(QStringLiteral("service-owner"));
}

TEST(NoSessionBus, ThereIsNoBus) {
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
}

} // namespace
} // namespace bv::session_store
