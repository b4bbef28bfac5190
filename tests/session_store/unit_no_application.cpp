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

} // namespace
} // namespace bv::session_store
