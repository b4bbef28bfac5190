// The window title and the logo element.

#include "ui/logo.hpp"
#include "ui/title.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace bv::ui {
namespace {

// Only the inbox with a nonzero sum gets the "(n) " prefix. The maximum uint32_t value is printed
// as all ten digits, so the formatting must not truncate or wrap the number.
TEST(Title, ShowsTheUnreadSumOnlyOnTheInbox) {
    struct Case {
        const char* name;
        bool on_inbox;
        std::uint32_t sum;
        const char* want;
    };
    const Case cases[] = {
        {"inbox with unread", true, 3, "(3) Brambleview"},
        {"inbox, all read", true, 0, "Brambleview"},
        {"inbox, largest sum", true, std::numeric_limits<std::uint32_t>::max(),
         "(4294967295) Brambleview"},
        {"sign-in card", false, 7, "Brambleview"},
        {"start screen", false, 0, "Brambleview"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to any failure, so a mismatch names its row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(title(c.on_inbox, c.sum), c.want);
    }
}

TEST(Logo, IsASquareImageWithRoundedCorners) {
    // The corner radius is 22% of the side: 15.84 for 72 and 6.16 for 28.
    for (float size : {72.f, 28.f}) {
        SCOPED_TRACE(size);
        const auto element = logo(size);
        const auto& image = std::get<toolkit::Image>(element.node);
        EXPECT_EQ(image.width, toolkit::Length::fixed(size));
        EXPECT_EQ(image.height, toolkit::Length::fixed(size));
        EXPECT_EQ(image.radius, toolkit::Radius(size * 0.22f));
        const auto* encoded = std::get_if<toolkit::Encoded>(&image.source);
        // ASSERT ends the test here if the source is not Encoded, before encoded is dereferenced.
        ASSERT_NE(encoded, nullptr);
        ASSERT_TRUE(encoded->data);
    }
}

TEST(Logo, EmbedsThePngArtworkOnce) {
    // Two sizes yielding the same data pointer shows both elements point at one shared buffer.
    const auto a = std::get<toolkit::Encoded>(std::get<toolkit::Image>(logo(72).node).source);
    const auto b = std::get<toolkit::Encoded>(std::get<toolkit::Image>(logo(28).node).source);
    EXPECT_EQ(a.data, b.data) << "every logo shares one copy of the bytes";
#if __has_include("embedded/assets_logo.hpp")
    const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size is checked first so std::equal never reads past the end of the buffer.
    ASSERT_GE(a.data->size(), signature.size());
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), a.data->begin()));
#endif
}

} // namespace
} // namespace bv::ui
