#pragma once
// Walking element trees in view tests.

#include "toolkit/element.hpp"
#include "ui/theme.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bv::ui::test {

// The light theme, in which the tests read the styles that the views attach.
inline const toolkit::Theme& light() {
    return theme(false);
}

// Calls `visit` for `element` and every element below it, parents first. A lazy element is
// visited as what it builds, which lives only for the call: unless `build_lazy` is false, when
// lazy elements are passed over.
inline void walk(const toolkit::Element& element,
                 const std::function<void(const toolkit::Element&)>& visit,
                 bool build_lazy = true) {
    if (std::holds_alternative<toolkit::Lazy>(element.node)) {
        if (build_lazy) walk(toolkit::expand(element), visit, build_lazy);
        return;
    }
    visit(element);
    std::visit(
        [&](const auto& node) {
            if constexpr (requires { node.children; }) {
                for (const auto& child : node.children)
                    walk(child, visit, build_lazy);
            } else if constexpr (requires { node.child; }) {
                walk(*node.child, visit, build_lazy);
            }
        },
        element.node);
}

// The one element with the widget id, or null. It does not look inside lazy elements (what they
// build does not outlive the search): look in `toolkit::expand_all(root)` for those.
inline const toolkit::Element* find_id(const toolkit::Element& root, const std::string& id) {
    const toolkit::Element* found = nullptr;
    walk(
        root,
        [&](const toolkit::Element& e) {
            if (e.id == id && !found) found = &e;
        },
        false);
    return found;
}

// The text without the zero-width spaces that let long words break and the marks that isolate a
// text from outside (U+2068, U+2069), which take no room: what the eye sees. Look at `content`
// itself to see how a text is isolated.
inline std::string visible(std::string text) {
    for (const std::string mark : {"\u200B", "\u2068", "\u2069"}) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.erase(at, mark.size());
    }
    return text;
}

// Every text shown in the tree, in order, as the eye sees it (see `visible`).
inline std::vector<std::string> texts(const toolkit::Element& root) {
    std::vector<std::string> out;
    walk(root, [&](const toolkit::Element& e) {
        if (const auto* t = std::get_if<toolkit::Text>(&e.node)) out.push_back(visible(t->content));
    });
    return out;
}

template <class N>
const N& as(const toolkit::Element& e) {
    return std::get<N>(e.node);
}

inline bool has_text(const toolkit::Element& root, const std::string& content) {
    const auto all = texts(root);
    return std::find(all.begin(), all.end(), content) != all.end();
}

// Every payload the tree's pressable buttons carry, in order.
inline std::vector<toolkit::Payload> presses(const toolkit::Element& root) {
    std::vector<toolkit::Payload> out;
    walk(root, [&](const toolkit::Element& e) {
        if (const auto* b = std::get_if<toolkit::Button>(&e.node); b && b->on_press)
            out.push_back(*b->on_press);
    });
    return out;
}

// What a button shows and does, found by the first text inside it.
struct ButtonSeen {
    std::string label;
    std::optional<toolkit::Payload> on_press;
    toolkit::Padding padding;
    toolkit::ButtonStyleFn style;
};

// Every button of the tree with the texts inside it joined by blanks, in order. Walks the tree
// with lazy parts built.
inline std::vector<ButtonSeen> buttons(const toolkit::Element& root) {
    std::vector<ButtonSeen> out;
    walk(root, [&](const toolkit::Element& e) {
        if (const auto* b = std::get_if<toolkit::Button>(&e.node)) {
            std::string label;
            for (const auto& t : texts(*b->child))
                label += (label.empty() ? "" : " ") + t;
            out.push_back({label, b->on_press, b->padding, b->style});
        }
    });
    return out;
}

// The button whose joined texts are `label`; fails the test when there is none.
inline std::optional<ButtonSeen> button(const toolkit::Element& root, const std::string& label) {
    for (auto& b : buttons(root)) {
        if (b.label == label) return b;
    }
    return std::nullopt;
}

// The first text element with this content, or none.
inline std::optional<toolkit::Text> text_of(const toolkit::Element& root,
                                            const std::string& content) {
    std::optional<toolkit::Text> found;
    walk(root, [&](const toolkit::Element& e) {
        if (const auto* t = std::get_if<toolkit::Text>(&e.node);
            t && !found && t->content == content)
            found = *t;
    });
    return found;
}

} // namespace bv::ui::test
