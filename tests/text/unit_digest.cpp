// Digests decide whether a row is built again: any change of what they cover must change them.

#include "text/digest.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace bv::text {
namespace {

TEST(Digest, TheSameInputsGiveTheSameDigest) {
    auto of = [] { return Digest().text("Ada").number(3).number(true).text("").value(); };
    EXPECT_EQ(of(), of());
    EXPECT_NE(Digest().value(), Digest().text("").value()); // an empty text still counts
}

TEST(Digest, EveryOneByteChangeAndEverySplitGivesAnotherDigest) {
    // Every text up to 40 bytes, and each with one byte changed at each place (also to and
    // from zero, which a padded tail must not hide).
    std::set<std::uint64_t> seen;
    std::size_t inputs = 0;
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string base(length, 'a');
        ++inputs;
        seen.insert(Digest().text(base).value());
        for (std::size_t at = 0; at < length; ++at) {
            for (char to : {'b', '\0', '\xff'}) {
                std::string changed = base;
                changed[at] = to;
                ++inputs;
                seen.insert(Digest().text(changed).value());
            }
        }
    }
    EXPECT_EQ(seen.size(), inputs);

    // The same bytes split into fields differently.
    struct Case {
        std::vector<std::string> fields;
    };
    const Case splits[] = {{{"ab", "c"}}, {{"a", "bc"}}, {{"abc"}},
                           {{"abc", ""}}, {{"", "abc"}}, {{"a", "b", "c"}}};
    std::set<std::uint64_t> split_digests;
    for (const Case& c : splits) {
        Digest d;
        for (const auto& field : c.fields)
            d.text(field);
        split_digests.insert(d.value());
    }
    EXPECT_EQ(split_digests.size(), std::size(splits));

    // Numbers, flags and their order.
    EXPECT_NE(Digest().number(1).number(2).value(), Digest().number(2).number(1).value());
    EXPECT_NE(Digest().number(false).value(), Digest().number(true).value());
    EXPECT_NE(Digest().number(0).value(), Digest().value());
}

} // namespace
} // namespace bv::text
