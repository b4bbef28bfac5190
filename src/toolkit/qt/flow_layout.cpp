/*
 * Places items in lines that wrap at the layout's inner width; `arrange` serves both measuring
 * (`heightForWidth`) and placing (`setGeometry`), so the height reported at a width is the height
 * laid out there. The layout owns its items and deletes them when it is destroyed.
 */
#include "toolkit/qt/flow_layout.hpp"

#include <QWidget>

namespace bv::toolkit::qt {

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::set_spacing(int item, int line) {
    if (item == item_spacing_ && line == line_spacing_) return;
    item_spacing_ = item;
    line_spacing_ = line;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
    // Unlike `insert_widget`, this leaves invalidation to the caller.
    items_.append(item);
}

void FlowLayout::insert_widget(int index, QWidget* widget) {
    // Makes the widget a child of the layout's parent widget before it is wrapped as an item at
    // `index`.
    addChildWidget(widget);
    items_.insert(index, new QWidgetItem(widget));
    invalidate();
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    // Any line can hold a single item, so the least size is the largest item minimum plus the
    // margins.
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one line: the width the row asks for when nothing has to wrap.
    int width = 0, height = 0, visible = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (visible++ > 0 ? item_spacing_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), line_height = 0;
    bool line_empty = true;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // An item wider than the area is narrowed to it, and the width never drops below zero.
        const int width = std::min(hint.width(), std::max(area.width(), 0));
        // Wraps only when the line already holds an item. With a width of 150 and spacing 10, a
        // second 100-wide item at x 110 would end at 210, so it starts the next line.
        if (!line_empty && x + width > area.right() + 1) {
            x = area.x();
            y += line_height + line_spacing_;
            line_height = 0;
        }
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(width, height)));
        x += width + item_spacing_;
        line_height = std::max(line_height, height);
        line_empty = false;
    }
    const QMargins m = contentsMargins();
    // `y` started at the top margin, so the result counts both margins; with no visible item it is
    // the margins alone.
    return y + line_height - rect.y() + m.bottom();
}

} // namespace bv::toolkit::qt
