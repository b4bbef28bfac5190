#include "notify/dedupe.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::notify {
namespace {

TEST(Dedupe, RepeatsAreRefusedAndMissingIdsAlwaysPass) {
    Dedupe dedupe;
    EXPECT_TRUE(dedupe.first_time("m1"));
    EXPECT_FALSE(dedupe.first_time("m1"));
    EXPECT_TRUE(dedupe.first_time(std::nullopt));
    EXPECT_TRUE(dedupe.first_time(std::nullopt));
    EXPECT_EQ(dedupe.ids().size(), 1u) << "a missing id is never remembered";
    // Exact byte comparison: no case folding, no trimming.
    EXPECT_TRUE(dedupe.first_time("M1"));
    EXPECT_TRUE(dedupe.first_time("m1 "));
}

TEST(Dedupe, ForgetsTheOldestPastTwoHundredAndRepeatsKeepTheirPlace) {
    Dedupe dedupe;
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(dedupe.first_time("id" + std::to_string(i)));
    // A repeat does not refresh "id0": it stays the oldest.
    EXPECT_FALSE(dedupe.first_time("id0"));
    EXPECT_TRUE(dedupe.first_time("id200"));
    ASSERT_EQ(dedupe.ids().size(), 200u);
    EXPECT_EQ(dedupe.ids().front(), "id1");
    // "id0" was forgotten, so it is new again, and now "id1" goes.
    EXPECT_TRUE(dedupe.first_time("id0"));
    ASSERT_EQ(dedupe.ids().size(), 200u);
    EXPECT_EQ(dedupe.ids().front(), "id2");
    EXPECT_FALSE(dedupe.first_time("id200"));
}

} // namespace
} // namespace bv::notify
