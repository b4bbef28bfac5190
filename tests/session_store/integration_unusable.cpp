// Without a usable keychain (see keychain_env.sh): run once on a session bus where no Secret
// Service can be reached (the NoSecretService cases) and once with no session bus at all (the
// NoSessionBus cases); the UnusableKeychain cases hold for both.

#include "keychain_test.hpp"
#include "session_store/session_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace bv::session_store {
namespace {

const auto* const app = testing::AddGlobalTestEnvironment(new test::QtApplication);

TEST(UnusableKeychain, LoadGivesNoneAndClearIsSilent) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(test::on_worker(load), std::nullopt);
    test::on_worker(clear);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(NoSecretService, RefusedStoreWritesOneLine) {
    ASSERT_TRUE(test::on_worker([] { return entry().has_value(); }));
    testing::internal::CaptureStderr();
    test::on_worker([] { store("tok-never-logged"); });
    const auto err = testing::internal::GetCapturedStderr();
    constexpr std::string_view prefix = "[brambleview] could not store the session: ";
    EXPECT_TRUE(err.starts_with(prefix)) << err;
    EXPECT_GT(err.size(), prefix.size() + 1) << "the keychain's error text is missing";
    EXPECT_TRUE(err.ends_with('\n')) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.find("tok-never-logged"), std::string::npos);
}

TEST(NoSessionBus, ThereIsNoEntryAndStoreIsSilent) {
    EXPECT_FALSE(test::on_worker([] { return entry().has_value(); }));
    testing::internal::CaptureStderr();
    test::on_worker([] { store("tok-never-logged"); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace bv::session_store
