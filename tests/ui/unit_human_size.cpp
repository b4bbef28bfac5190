// Sizes on attachment chips.

#include "ui/human_size.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace bv::ui {
namespace {

struct SizeCase {
    std::uint64_t bytes;
    const char* want;
};

constexpr SizeCase size_cases[] = {
    {0, "0 B"},
    {1, "1 B"},
    {1023, "1023 B"},
    {1024, "1 KB"},
    {1535, "1 KB"},
    {1536, "2 KB"}, // 1.5: halves go to the even neighbour
    {2560, "2 KB"}, // 2.5
    {3584, "4 KB"}, // 3.5
    {1537, "2 KB"},
    {1'048'575, "1024 KB"}, // just below a MiB stays in KB
    {1'048'576, "1.0 MB"},
    {1'101'005, "1.1 MB"}, // just above 1.05
    {1'310'720, "1.2 MB"}, // 1.25
    {1'415'577, "1.3 MB"}, // just below 1.35
    {1'415'578, "1.4 MB"}, // just above 1.35
    {1'572'864, "1.5 MB"},
    {1'835'008, "1.8 MB"}, // 1.75
    {10'485'760, "10.0 MB"},
    {1'073'741'824, "1024.0 MB"},
    {std::numeric_limits<std::uint64_t>::max(), "17592186044416.0 MB"},
};

TEST(HumanSize, StepsAndRounding) {
    for (const auto& c : size_cases)
        EXPECT_EQ(human_size(c.bytes), c.want) << c.bytes;
}

} // namespace
} // namespace bv::ui
