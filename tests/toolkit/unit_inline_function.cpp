// The lazy elements' builders: kept inline or on the heap, every copy, move and assignment must
// leave exactly one live callable per holder and call the right one.

#include "toolkit/inline_function.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace bv::toolkit {
namespace {

int alive = 0;

// A callable that counts its live instances; `Size` bytes of payload decide where it is kept.
template <std::size_t Size>
struct Counted {
    std::string text;
    std::array<char, Size> payload{};
    explicit Counted(std::string t) : text(std::move(t)) { ++alive; }
    Counted(const Counted& o) : text(o.text), payload(o.payload) { ++alive; }
    Counted(Counted&& o) noexcept : text(std::move(o.text)), payload(o.payload) { ++alive; }
    Counted& operator=(const Counted&) = delete;
    ~Counted() { --alive; }
    std::string operator()() const { return text; }
};

template <class F>
void exercise(const char* where) {
    SCOPED_TRACE(where);
    using Fn = InlineFunction<std::string, 64>;
    alive = 0;
    {
        Fn a = F("a");
        EXPECT_EQ(alive, 1);
        EXPECT_TRUE(a);
        EXPECT_EQ(a(), "a");

        Fn copy = a; // a copy calls the same thing and lives on its own
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(copy(), "a");

        Fn moved = std::move(copy);
        EXPECT_EQ(alive, 2);
        EXPECT_FALSE(copy); // NOLINT(bugprone-use-after-move): a moved-from one is empty
        EXPECT_EQ(moved(), "a");

        Fn b = F("b");
        EXPECT_EQ(alive, 3);
        moved = b; // the old callable goes, a copy of the new one comes
        EXPECT_EQ(alive, 3);
        EXPECT_EQ(moved(), "b");
        moved = std::move(a);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(moved(), "a");
        moved = moved; // NOLINT(clang-diagnostic-self-assign-overloaded)
        EXPECT_EQ(moved(), "a");
        EXPECT_EQ(alive, 2);

        Fn empty;
        EXPECT_FALSE(empty);
        b = empty;
        EXPECT_FALSE(b);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(InlineFunction, CopiesMovesAndAssignmentsKeepOneLiveCallableEach) {
    exercise<Counted<8>>("kept inline");
    exercise<Counted<256>>("kept on the heap");
}

} // namespace
} // namespace bv::toolkit
