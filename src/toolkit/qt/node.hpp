#pragma once
// What the renderer keeps for each element on screen: the widget it became and what was last
// applied to it. Private to the renderer and the widgets that hold rendered children.

#include "toolkit/element.hpp"

#include <QLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bv::toolkit::qt {

struct Lengths {
    Length width, height;
};

struct Node {
    std::size_t kind = 0; // of the element shown (for a lazy one: of what it built)
    std::optional<std::string> key;
    std::string id;
    // The element's digest, or the lazy element's that built the node.
    std::optional<std::uint64_t> memo;
    bool lazy = false;
    // How the element shown wants to be sized, as its parent places it.
    Lengths lengths;
    QWidget* widget = nullptr; // owned by its Qt parent
    QLayout* layout = nullptr; // the widget's own layout, if any
    std::vector<std::unique_ptr<Node>> children;
    // How the node sits in its parent's layout, as last applied.
    int stretch = -1;
    Qt::Alignment alignment{};
    // The sizes last applied to the widget.
    std::optional<Length> width, height;
    std::optional<float> max_width, max_height, min_width;
    std::optional<Padding> padding;
    std::optional<float> spacing;
    // The plain style functions whose looks were last applied. A rebuild that names the same
    // function under the same theme gets the same looks, so they need not be worked out again.
    ButtonStyle (*button_style)(const Theme&, ButtonStatus) = nullptr;
    TextStyle (*text_style)(const Theme&) = nullptr;
};

// Builds the widgets of `element` under `parent`, or updates those of `node` to show it: the
// renderer's reconciliation, for widgets that build children of their own later (virtual lists).
using Reconcile = std::function<std::unique_ptr<Node>(std::unique_ptr<Node> node,
                                                      const Element& element, QWidget* parent)>;

} // namespace bv::toolkit::qt
