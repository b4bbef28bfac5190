#pragma once
// The keyboard's Tab order. Qt chains a window's focusable widgets in the order they were made,
// so a widget made later (a row built as the list scrolls, a control that replaced another)
// would come last, wherever it is shown. These put the chain in the order of the element tree,
// which is the order the widgets are shown in.

#include "toolkit/qt/node.hpp"

class QWidget;

namespace bv::toolkit::qt {

// Links the focusable widgets of `node`'s subtree, in tree order, into the Tab chain after
// `last` (none: the first stays where it is); returns the last focusable widget linked, or `last`
// when the subtree has none.
QWidget* chain_focus(const Node& node, QWidget* last);

} // namespace bv::toolkit::qt
