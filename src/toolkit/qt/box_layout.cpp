/*
 * Replaces QBoxLayout's width split and height-for-width for rows that are short of room, and adds
 * the two-line stacking of a stacking row. Each entry point, `setGeometry`, `heightForWidth` and
 * `minimumHeightForWidth`, checks `stacks` first, then `shortened`, and falls back to QBoxLayout
 * when neither applies. `stacked` both measures and places the two lines, so the height asked for
 * always matches the layout later applied. `heightForWidth` keeps one remembered width and height,
 * and `invalidate` drops it whenever Qt drops its own caches.
 */
#include "toolkit/qt/box_layout.hpp"

#include <QWidget>

#include <algorithm>

namespace bv::toolkit::qt {

Qt::Orientations BoxLayout::expandingDirections() const {
    Qt::Orientations directions;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        // Stretches report a non-null `spacerItem()`, so they are left out and only real children
        // can make the box expand.
        if (!item->spacerItem()) directions |= item->expandingDirections();
    }
    return directions;
}

void BoxLayout::set_packed(bool packed) {
    if (packed == packed_) return;
    if (packed) {
        addStretch(1);
    } else {
        // The packing stretch is the item `addStretch` appended last, so removing it relies on
        // that stretch still being the last item.
        delete takeAt(count() - 1);
    }
    packed_ = packed;
}

void BoxLayout::clear() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
    // The packing stretch went with every other item, so the box is no longer packed.
    packed_ = false;
}

void BoxLayout::set_stacking(bool stacking) {
    if (stacking == stacking_) return;
    stacking_ = stacking;
    // Stacking changes the heights the row reports, so the cached height and Qt's cached sizes
    // must be dropped.
    invalidate();
}

bool BoxLayout::hasHeightForWidth() const {
    // A stacking row is taller when it stacks, so its parent must ask at each width.
    return stacking_ || QBoxLayout::hasHeightForWidth();
}

QSize BoxLayout::minimumSize() const {
    const QSize whole = QBoxLayout::minimumSize();
    if (!stacking_) return whole;
    // Narrow enough to stack: the widest of the first child and the others side by side.
    int first = -1, rest = 0, shown = 0;
    for (int i = 0; i < count(); ++i) {
        const QLayoutItem* item = itemAt(i);
        if (item->isEmpty()) continue;
        const int least = item->minimumSize().width();
        if (first < 0) {
            first = least;
        } else {
            // Spacing is counted only between the other children, from the third shown item on.
            // With a first child of 200, others of 80 and 60 and spacing 6, rest = 80 + 66 = 146,
            // so the row needs 200 plus margins.
            rest += least + (shown > 1 ? spacing() : 0);
        }
        ++shown;
    }
    const QMargins m = contentsMargins();
    // Never more than QBoxLayout's own minimum width.
    return {std::min(whole.width(), std::max(first, rest) + m.left() + m.right()), whole.height()};
}

bool BoxLayout::stacks(int width) const {
    if (!stacking_) return false;
    const QMargins margins = contentsMargins();
    int least = 0, shown = 0;
    for (int i = 0; i < count(); ++i) {
        const QLayoutItem* item = itemAt(i);
        if (item->isEmpty()) continue;
        least += std::min(item->minimumSize().width(), item->sizeHint().width());
        ++shown;
    }
    if (shown < 2) return false;
    // Least widths plus the gaps between shown children, compared with the width left inside the
    // margins; fewer than two shown children never stack.
    return least + spacing() * (shown - 1) > width - margins.left() - margins.right();
}

int BoxLayout::stacked(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    auto height_at = [](const QLayoutItem* item, int w) {
        return item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
    };
    std::vector<QLayoutItem*> rest;
    QLayoutItem* first = nullptr;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty()) continue;
        if (!first) {
            first = item;
        } else {
            rest.push_back(item);
        }
    }
    // The first shown child takes the whole inner width on the top line. A row with no shown child
    // would leave `first` null here, so this runs only after `stacks` found at least two.
    const int top = height_at(first, area.width());
    if (apply) first->setGeometry(QRect(area.left(), area.top(), area.width(), top));
    // The others at their natural widths, or their least when even those do not fit.
    int natural = 0;
    for (const QLayoutItem* item : rest)
        natural += item->sizeHint().width();
    const int gaps = spacing() * static_cast<int>(rest.size() - 1);
    const bool roomy = natural + gaps <= area.width();
    std::vector<int> widths;
    int total = gaps;
    for (const QLayoutItem* item : rest) {
        widths.push_back(roomy ? item->sizeHint().width()
                               : std::min(item->minimumSize().width(), item->sizeHint().width()));
        total += widths.back();
    }
    int line = 0;
    for (std::size_t i = 0; i < rest.size(); ++i)
        line = std::max(line, height_at(rest[i], widths[i]));
    if (apply) {
        const int y = area.top() + top + spacing();
        // The other children sit right-aligned on the second line, but never start left of the
        // area.
        int x = std::max(area.left(), area.right() + 1 - total);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            rest[i]->setGeometry(QRect(x, y, widths[i], line));
            x += widths[i] + spacing();
        }
    }
    const QMargins m = contentsMargins();
    // Top line, one spacing, then the tallest of the second line, all within the vertical margins.
    return m.top() + top + spacing() + line + m.bottom();
}

void BoxLayout::invalidate() {
    cached_width_ = -1;
    QBoxLayout::invalidate();
}

bool BoxLayout::shortened(int width, std::vector<int>& widths) const {
    const Direction d = direction();
    const int gap = spacing();
    // Only horizontal rows with a usable spacing take the shortened path; columns and negative
    // spacing go to Qt.
    if ((d != LeftToRight && d != RightToLeft) || gap < 0) return false;
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right();
    const int n = count();
    // Layouts ask often and a row is rarely short: find out before setting anything up.
    int hints = 0, least = 0, shown = 0;
    for (int i = 0; i < n; ++i) {
        const QLayoutItem* item = itemAt(i);
        if (item->isEmpty()) continue; // hidden children and the packing stretch take no room
        const int hint = item->sizeHint().width();
        hints += hint;
        least += std::min(item->minimumSize().width(), hint);
        ++shown;
    }
    const int gaps = shown > 1 ? gap * (shown - 1) : 0;
    int shortfall = hints + gaps - room;
    // Example: 300 pixels of room and hints of 200 and 150 with no gap give a shortfall of 50.
    if (shortfall <= 0) return false;

    widths.assign(static_cast<std::size_t>(n), 0);
    std::vector<int> minimums(static_cast<std::size_t>(n), 0);
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(shown));
    for (int i = 0; i < n; ++i) {
        const QLayoutItem* item = itemAt(i);
        if (item->isEmpty()) continue;
        const auto at = static_cast<std::size_t>(i);
        widths[at] = item->sizeHint().width();
        minimums[at] = std::min(item->minimumSize().width(), widths[at]);
        order.push_back(i);
    }
    if (least + gaps > room) {
        // Less room than even the minimums (a window made smaller than its minimum size): each
        // child at its minimum, one after another, and what does not fit runs past the row's
        // end, where the row's edge cuts it off. Qt would give children less than their
        // minimums, and one that cannot shrink (a pane of fixed width) would cover the next.
        widths = std::move(minimums);
        return true;
    }
    // Widest first, with ties kept in child order. Hidden children keep width 0 in `widths`, since
    // callers skip them by index.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return widths[static_cast<std::size_t>(a)] > widths[static_cast<std::size_t>(b)];
    });
    for (const int i : order) {
        const auto at = static_cast<std::size_t>(i);
        // In the example, the 200-wide child with a minimum of 120 gives all 50, which leaves 150
        // and 150.
        const int give = std::min(shortfall, widths[at] - minimums[at]);
        widths[at] -= give;
        shortfall -= give;
        if (shortfall == 0) break;
    }
    return true;
}

int BoxLayout::heightForWidth(int width) const {
    // One width is remembered; `invalidate` resets it to -1 so a changed layout is measured again.
    if (width == cached_width_) return cached_height_;
    if (stacks(width)) {
        cached_width_ = width;
        cached_height_ = stacked(QRect(0, 0, width, 0), false);
        return cached_height_;
    }
    std::vector<int> widths;
    if (!hasHeightForWidth() || !shortened(width, widths)) {
        // Qt's result is returned without being cached, so only the stacked and shortened heights
        // use the cache.
        return QBoxLayout::heightForWidth(width);
    }
    int height = 0;
    for (int i = 0; i < count(); ++i) {
        const QLayoutItem* item = itemAt(i);
        if (item->isEmpty()) continue;
        const int w = widths[static_cast<std::size_t>(i)];
        height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(w)
                                                            : item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    cached_width_ = width;
    // The tallest child at the width it will actually get, plus the vertical margins.
    cached_height_ = height + margins.top() + margins.bottom();
    return cached_height_;
}

int BoxLayout::minimumHeightForWidth(int width) const {
    if (stacks(width)) return heightForWidth(width);
    std::vector<int> widths;
    if (!hasHeightForWidth() || !shortened(width, widths)) {
        return QBoxLayout::minimumHeightForWidth(width);
    }
    // A short row cannot be made any lower than the height it takes at its shortened widths.
    return heightForWidth(width);
}

void BoxLayout::setGeometry(const QRect& rect) {
    if (stacks(rect.width())) {
        // Recording the rect through QLayout, not QBoxLayout, stops Qt from placing the children
        // itself.
        QLayout::setGeometry(rect);
        stacked(rect, true);
        return;
    }
    std::vector<int> widths;
    if (!shortened(rect.width(), widths)) {
        QBoxLayout::setGeometry(rect);
        return;
    }
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QWidget* parent = parentWidget();
    // Mirrored when exactly one of the two applies: a right-to-left direction, or a right-to-left
    // parent.
    const bool mirrored = (direction() == RightToLeft) != (parent && parent->isRightToLeft());
    int x = area.left();
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty()) continue;
        const int w = widths[static_cast<std::size_t>(i)];
        QRect place(x, area.top(), w, area.height());
        // Reflects the place across the area's centre, so the first child ends up at the right
        // edge.
        if (mirrored) place.moveLeft(area.left() + area.right() - place.right());
        // The item aligns itself inside its place, as it would in Qt's own layout.
        item->setGeometry(place);
        x += w + spacing();
    }
}

int ContainerLayout::capped(int width) const {
    const QWidget* box = parentWidget();
    if (!box) return width;
    const QMargins frame = box->contentsMargins();
    // The container's maximum width less its own margins. A maximum of 400 with margins of 10
    // turns an offered 600 into 380; with no parent widget the width passes through unchanged.
    return std::min(width, box->maximumWidth() - frame.left() - frame.right());
}

int ContainerLayout::heightForWidth(int width) const {
    return QVBoxLayout::heightForWidth(capped(width));
}

int ContainerLayout::minimumHeightForWidth(int width) const {
    return QVBoxLayout::minimumHeightForWidth(capped(width));
}

} // namespace bv::toolkit::qt
