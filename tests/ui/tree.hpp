#pragma once
// Walking element trees in view tests.

#include "toolkit/element.hpp"

#include <functional>
#include <string>
#include <vector>

namespace bv::ui::test {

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

// Every text shown in the tree, in order.
inline std::vector<std::string> texts(const toolkit::Element& root) {
    std::vector<std::string> out;
    walk(root, [&](const toolkit::Element& e) {
        if (const auto* t = std::get_if<toolkit::Text>(&e.node)) out.push_back(t->content);
    });
    return out;
}

template <class N>
const N& as(const toolkit::Element& e) {
    return std::get<N>(e.node);
}

} // namespace bv::ui::test
