#include "toolkit/element.hpp"

#include <algorithm>
#include <type_traits>

namespace bv::toolkit {
namespace {

// The nearest offset at or before `offset` that does not split a UTF-8 sequence.
std::size_t char_boundary(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() &&
           (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
        --offset;
    }
    return offset;
}

} // namespace

// The moves are declared noexcept, as the compiler would have made them: every kind of node moves
// without throwing.
static_assert(std::is_nothrow_move_constructible_v<Element::Node> &&
              std::is_nothrow_move_assignable_v<Element::Node>);
Element::Element(const Element& other) = default;
Element::Element(Element&& other) noexcept = default;
Element& Element::operator=(const Element& other) = default;
Element& Element::operator=(Element&& other) noexcept = default;
Element::~Element() = default;

EditorContent perform(EditorContent content, const EditorAction& action) {
    if (action.is_edit()) content.text = action.text;
    // Offsets come from the widget, but an action may also be replayed on newer contents: clamp
    // them so the cursor always sits inside the text and on a character boundary.
    content.position = char_boundary(content.text, action.position);
    content.anchor = char_boundary(content.text, action.anchor);
    return content;
}

Element expand(const Element& element) {
    const auto* lazy = std::get_if<Lazy>(&element.node);
    if (!lazy) return element;
    Element built = lazy->build ? expand(lazy->build()) : Element(Space{});
    // The lazy element stands in the tree for what it builds: it has the say on identity.
    built.key = element.key;
    if (!element.id.empty()) built.id = element.id;
    return built;
}

Element expand_all(const Element& element) {
    Element out = expand(element);
    std::visit(
        [](auto& node) {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, VirtualList>) {
                std::vector<Element> rows;
                rows.reserve(node.children.size());
                for (const Element& child : node.children)
                    rows.push_back(expand_all(child));
                node.children = ElementList(std::move(rows));
            } else if constexpr (requires { node.children; }) {
                for (Element& child : node.children)
                    child = expand_all(child);
            } else if constexpr (requires { node.child; }) {
                node.child = expand_all(*node.child);
            }
        },
        out.node);
    return out;
}

} // namespace bv::toolkit
