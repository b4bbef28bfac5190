// A process without an application object cannot run keychain jobs: every operation does
// nothing, and none of them waits for a job that would never start.

#include "session_store/session_store.hpp"

#include <gtest/gtest.h>

namespace bv::session_store {
namespace {

TEST(NoApplication, EveryOperationDoesNothing) {
    EXPECT_FALSE(entry().has_value());
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(), std::nullopt);
    store("tok-never-logged");
    clear();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(NoApplication, TheCallersLearnThatNoKeychainWasThere) {
    constexpr std::chrono::milliseconds deadline{100};
    const auto loaded = load_within(deadline);
    ASSERT_TRUE(loaded.has_value()) << "no keychain is no token, not a keychain that hangs";
    EXPECT_EQ(*loaded, std::nullopt);
    EXPECT_EQ(store_within("tok-never-logged", deadline), std::unexpected(Failure::Unusable));
    EXPECT_EQ(clear_within(deadline), std::unexpected(Failure::Unusable));
}

} // namespace
} // namespace bv::session_store
