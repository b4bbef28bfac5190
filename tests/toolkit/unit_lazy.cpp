// Lazy elements as the renderer and tests see them: what they expand to, and that they own what
// they build from.

#include "toolkit/element.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bv::toolkit {
namespace {

Element label(const std::string& text) {
    return Element(Text{.content = text}).with_key("inner").with_id("inner-id");
}

// Every text of a tree in order, and whether a lazy element is left in it.
void scan(const Element& e, std::vector<std::string>& texts, bool& lazy_left) {
    std::visit(
        [&](const auto& node) {
            using N = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<N, Text>) texts.push_back(node.content);
            if constexpr (std::is_same_v<N, Lazy>) lazy_left = true;
            if constexpr (requires { node.children; }) {
                for (const auto& child : node.children)
                    scan(child, texts, lazy_left);
            } else if constexpr (requires { node.child; }) {
                scan(*node.child, texts, lazy_left);
            }
        },
        e.node);
}

TEST(Lazy, ExpandsToWhatItBuildsUnderItsOwnKeyAndId) {
    std::vector<std::string> names{"Ada", "Lin"};
    const Element keyed = lazy(7, label, names[0]).with_key("c1");
    const Element named = lazy(8, label, names[1]).with_id("row");
    names.clear(); // the lazy elements keep copies of their arguments
    names.shrink_to_fit();

    const Element a = expand(keyed);
    ASSERT_TRUE(std::holds_alternative<Text>(a.node));
    EXPECT_EQ(std::get<Text>(a.node).content, "Ada");
    EXPECT_EQ(a.key, "c1");      // identity among siblings is the lazy element's
    EXPECT_EQ(a.id, "inner-id"); // kept when the lazy element names none
    const Element b = expand(named);
    EXPECT_EQ(std::get<Text>(b.node).content, "Lin");
    EXPECT_EQ(b.key, std::nullopt);
    EXPECT_EQ(b.id, "row");
    EXPECT_EQ(std::get<Lazy>(keyed.node).digest, 7u);

    // Another element expands to itself.
    const Element plain = expand(Element(Text{.content = "x"}).with_key("k"));
    EXPECT_EQ(std::get<Text>(plain.node).content, "x");
    EXPECT_EQ(plain.key, "k");
}

TEST(Lazy, ExpandAllBuildsEveryLazyPartAndLeavesTheTreeAlone) {
    auto nested = [](const std::string& text) { return lazy(2, label, text); };
    const Element tree =
        Column{.children = {lazy(1, label, std::string("one")),
                            Button{.child = lazy(3, nested, std::string("two"))},
                            Container{.child = Row{.children = {Text{.content = "three"}}}}}};
    std::vector<std::string> texts;
    bool lazy_left = false;
    scan(expand_all(tree), texts, lazy_left);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_FALSE(lazy_left);

    texts.clear();
    scan(tree, texts, lazy_left);
    EXPECT_EQ(texts, std::vector<std::string>{"three"});
    EXPECT_TRUE(lazy_left);
}

TEST(Lazy, ExpandAllBuildsTheRowsOfAVirtualListAndTheListIsShared) {
    std::vector<Element> rows;
    for (const char* text : {"a", "b", "c"})
        rows.push_back(lazy(1, label, std::string(text)).with_key(text));
    const Element tree = VirtualList{.children = std::move(rows), .anchor_bottom = true};
    const auto& list = std::get<VirtualList>(tree.node);
    ASSERT_EQ(list.children.size(), 3u);
    EXPECT_TRUE(list.children.same(VirtualList(list).children)); // copies share the rows

    std::vector<std::string> texts;
    bool lazy_left = false;
    const Element built = expand_all(tree);
    scan(built, texts, lazy_left);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(lazy_left);
    const auto& built_list = std::get<VirtualList>(built.node);
    ASSERT_EQ(built_list.children.size(), 3u);
    EXPECT_EQ(built_list.children[2].key, "c");
    EXPECT_TRUE(built_list.anchor_bottom);

    const VirtualList empty;
    EXPECT_TRUE(empty.children.empty());
    EXPECT_EQ(empty.children.begin(), empty.children.end());
}

} // namespace
} // namespace bv::toolkit
