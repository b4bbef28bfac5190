// Applying the editor's actions to its contents.

#include "toolkit/element.hpp"

#include <gtest/gtest.h>

namespace bv::toolkit {
namespace {

TEST(Perform, AppliesEditsAndMoves) {
    struct Case {
        const char* name;
        EditorContent before;
        EditorAction action;
        EditorContent after;
    };
    using K = EditorAction::Kind;
    const Case cases[] = {
        {"an edit replaces text and cursor", {"hi", 2, 2}, {K::Edit, "hi!", 3, 3}, {"hi!", 3, 3}},
        {"a move keeps the text", {"hello", 5, 5}, {K::Move, "ignored", 1, 4}, {"hello", 1, 4}},
        {"an edit to empty", {"hello", 5, 0}, {K::Edit, "", 0, 0}, {"", 0, 0}},
        {"offsets past the end are clamped", {"abc", 0, 0}, {K::Move, "", 9, 7}, {"abc", 3, 3}},
        // "ş" is two bytes: an offset inside it moves back to its start.
        {"offsets never split a character", {"aşb", 0, 0}, {K::Move, "", 2, 3}, {"aşb", 1, 3}},
        {"edit offsets are clamped to the new text",
         {"long text", 9, 9},
         {K::Edit, "ab", 9, 1},
         {"ab", 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(perform(c.before, c.action), c.after);
    }
}

} // namespace
} // namespace bv::toolkit
