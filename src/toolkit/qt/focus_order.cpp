#include "toolkit/qt/focus_order.hpp"

#include "toolkit/qt/virtual_list.hpp"

#include <QWidget>

namespace bv::toolkit::qt {

QWidget* chain_focus(const Node& node, QWidget* last) {
    QWidget* widget = node.widget;
    if (!widget) return last;
    if (widget->focusPolicy() & Qt::TabFocus) {
        // Does nothing when `widget` already follows `last`.
        if (last) QWidget::setTabOrder(last, widget);
        last = widget;
    }
    // A list's rows are its own, in the order it shows them.
    if (auto* list = qobject_cast<VirtualListWidget*>(widget)) return list->chain_rows(last);
    for (const auto& child : node.children)
        last = chain_focus(*child, last);
    return last;
}

} // namespace bv::toolkit::qt
