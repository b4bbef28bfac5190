#include "toolkit/qt/virtual_list.hpp"

#include "toolkit/qt/convert.hpp"
#include "toolkit/qt/focus_order.hpp"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace bv::toolkit::qt {
namespace {

// The height a row's widgets ask for at `width`, within their limits.
int measure(QWidget* w, int width) {
    int h = w->hasHeightForWidth() ? w->heightForWidth(width) : -1;
    if (h < 0) h = w->sizeHint().height();
    return std::clamp(std::max(h, 0), w->minimumHeight(), w->maximumHeight());
}

// Rows further than this beyond the view's edges lose their widgets; rows within it are built
// ahead, so that a short scroll shows rows that are ready.
int margin_of(int view_height) {
    return std::max(view_height / 2, 120);
}

} // namespace

VirtualListWidget::VirtualListWidget(Reconcile reconcile, const Emit* out, QWidget* parent)
    : QAbstractScrollArea(parent), reconcile_(std::move(reconcile)), emit_(out),
      ring_(new FocusRing(this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // Focus moving into a row (Tab from the row above, or from outside the list) brings that
    // row's control into view, as a scroll area does for its children.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && viewport()->isAncestorOf(now)) reveal(now);
    });
}

void VirtualListWidget::reveal(QWidget* focus) {
    if (arranging_) return;
    const QRect area(focus->mapTo(viewport(), QPoint(0, 0)), focus->size());
    const int view_height = viewport()->height();
    int shift = 0;
    if (area.top() < 0) {
        shift = area.top();
    } else if (area.bottom() >= view_height) {
        shift = std::min(area.bottom() - view_height + 1, area.top());
    }
    if (shift == 0) return;
    compute_tops();
    y_ = std::clamp(y_ + shift, 0, max_scroll());
    at_end_ = y_ >= max_scroll() - 2;
    note_anchor();
    arrange();
}

VirtualListWidget::~VirtualListWidget() = default;

std::string VirtualListWidget::identity(std::size_t index) const {
    const Element& row = rows_[index];
    // Unkeyed rows go by position; the prefix keeps them apart from any key.
    return row.key ? "k" + *row.key : "i" + std::to_string(index);
}

void VirtualListWidget::set_list(const VirtualList& list) {
    const bool settings_changed =
        list.spacing != spacing_ || list.padding != padding_ || list.estimated_height != estimated_;
    spacing_ = list.spacing;
    padding_ = list.padding;
    on_shown_ = list.on_shown;
    estimated_ = list.estimated_height;
    if (list.anchor_bottom != anchor_bottom_) {
        anchor_bottom_ = list.anchor_bottom;
        if (anchor_bottom_) at_end_ = true;
    }
    // Every built row is reconciled again with the new rows when it is next placed; rows that
    // did not change cost a digest comparison (lazy rows) or an update in place.
    ++generation_;
    if (!list.children.same(rows_) || settings_changed) {
        rows_ = list.children;
        // Where each kept row and the anchor are now, by identity; rows that are gone lose their
        // widgets.
        std::unordered_map<std::string_view, std::size_t> found;
        const bool find_anchor = anchor_.has_value();
        anchor_index_.reset();
        heights_.assign(rows_.size(), px(estimated_));
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const std::string id = identity(i);
            if (auto m = measured_.find(id); m != measured_.end()) heights_[i] = m->second;
            if (auto s = slots_.find(id); s != slots_.end()) {
                s->second.index = i;
                found[s->first] = i;
            }
            if (find_anchor && !anchor_index_ && id == *anchor_) anchor_index_ = i;
        }
        std::vector<std::string> gone;
        for (const auto& [id, slot] : slots_)
            if (!found.contains(id)) gone.push_back(id);
        for (const auto& id : gone)
            drop(id);
        // Heights of rows that left are of no further use; keep the table near the list's size.
        if (measured_.size() > 2 * rows_.size() + 64) {
            std::unordered_map<std::string, int> kept;
            for (std::size_t i = 0; i < rows_.size(); ++i) {
                if (auto m = measured_.find(identity(i)); m != measured_.end()) kept.insert(*m);
            }
            measured_ = std::move(kept);
        }
        tops_valid_ = false;
    }
    arrange();
}

void VirtualListWidget::set_colors(const InputColors& colors) {
    if (colors_ == colors) return;
    colors_ = colors;
    ring_->set_color(colors.focus);
    verticalScrollBar()->setStyleSheet(scroll_bar_sheet(colors));
}

void VirtualListWidget::drop(const std::string& id) {
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    if (it->second.node) delete it->second.node->widget;
    slots_.erase(it);
}

bool VirtualListWidget::holds_focus(const Slot& slot) const {
    const QWidget* focus = QApplication::focusWidget();
    QWidget* w = slot.node ? slot.node->widget : nullptr;
    return focus && w && (focus == w || w->isAncestorOf(focus));
}

void VirtualListWidget::compute_tops() {
    if (tops_valid_) return;
    const std::size_t n = heights_.size();
    tops_.resize(n + 1);
    int y = px(padding_.top);
    const int gap = px(spacing_);
    for (std::size_t i = 0; i < n; ++i) {
        tops_[i] = y;
        y += heights_[i] + (i + 1 < n ? gap : 0);
    }
    tops_[n] = y;
    tops_valid_ = true;
}

int VirtualListWidget::max_scroll() const {
    const int total = tops_.empty() ? 0 : tops_.back() + px(padding_.bottom);
    return std::max(0, total - viewport()->height());
}

std::size_t VirtualListWidget::row_at(int y) const {
    // tops_ rises; the row holding y is the last one whose top is at or above it.
    const std::size_t n = heights_.size();
    auto it = std::upper_bound(tops_.begin(), tops_.begin() + static_cast<std::ptrdiff_t>(n), y);
    const auto index = static_cast<std::size_t>(std::distance(tops_.begin(), it));
    return index == 0 ? 0 : index - 1;
}

VirtualListWidget::Slot* VirtualListWidget::ensure(std::size_t index) {
    const std::string id = identity(index);
    auto it = slots_.find(id);
    if (it != slots_.end() && it->second.generation == generation_) return &it->second;
    if (!reconcile_) return it == slots_.end() ? nullptr : &it->second;
    if (it == slots_.end()) it = slots_.emplace(id, Slot{}).first;
    Slot& slot = it->second;
    slot.node = reconcile_(std::move(slot.node), rows_[index], viewport());
    rebuilt_ = true;
    slot.index = index;
    slot.generation = generation_;
    slot.measure = true;
    if (!slot.node) {
        slots_.erase(it);
        return nullptr;
    }
    // A row made anew is hidden until shown; its address may be that of the row it replaced, so
    // only its own state tells.
    if (QWidget* w = slot.node->widget; viewport()->isVisible() && w->isHidden()) w->show();
    return &slot;
}

void VirtualListWidget::note_anchor() {
    if (heights_.empty()) {
        anchor_.reset();
        anchor_index_.reset();
        return;
    }
    // The first row that starts in view: rows above it, the one cut by the view's top edge
    // among them, may grow or shrink without moving it.
    std::size_t i = row_at(y_);
    if (tops_[i] < y_ && i + 1 < heights_.size()) ++i;
    anchor_ = identity(i);
    anchor_index_ = i;
    anchor_delta_ = y_ - tops_[i];
}

void VirtualListWidget::arrange() {
    if (arranging_) return;
    arranging_ = true;
    const std::size_t n = rows_.size();
    const int view_height = viewport()->height();
    const int width = std::max(1, viewport()->width() - px(padding_.left) - px(padding_.right));
    const int margin = margin_of(view_height);
    std::size_t first = 0, last = 0; // the rows to build: [first, last)
    // A list shown from its very top stays there when rows arrive or move above the first one in
    // view, so that a new first row is seen at once: the mirror of a bottom-anchored list
    // following its end. Scrolled down, the first row in view keeps its place instead.
    const bool at_start = !anchor_bottom_ && y_ <= 0;
    // Measuring rows changes the offsets of those below them and perhaps the scroll offset, and
    // with them which rows are in view: repeat until the heights settle.
    for (int pass = 0; pass < 6 && n > 0; ++pass) {
        compute_tops();
        int y = y_;
        if (anchor_bottom_ && at_end_) {
            y = max_scroll();
        } else if (at_start) {
            y = 0;
        } else if (anchor_index_ && *anchor_index_ < n) {
            y = tops_[*anchor_index_] + anchor_delta_;
        }
        y_ = std::clamp(y, 0, max_scroll());
        first = row_at(std::max(0, y_ - margin));
        last = std::min(n, row_at(y_ + view_height + margin) + 1);
        bool changed = false;
        for (std::size_t i = first; i < last; ++i) {
            Slot* slot = ensure(i);
            if (!slot || !slot->measure) continue;
            slot->measure = false;
            const int h = measure(slot->node->widget, width);
            if (h != heights_[i]) {
                heights_[i] = h;
                measured_[identity(i)] = h;
                tops_valid_ = false;
                changed = true;
            } else {
                measured_.try_emplace(identity(i), h);
            }
        }
        if (!changed) break;
    }
    if (n == 0) {
        y_ = 0;
        tops_.assign(1, px(padding_.top));
        tops_valid_ = true;
    }
    compute_tops();

    // Rows far out of view lose their widgets, unless they hold the keyboard focus: those stay,
    // up to date, wherever they are.
    std::vector<std::string> far;
    std::vector<std::size_t> focused;
    for (const auto& [id, slot] : slots_) {
        if (slot.index >= first && slot.index < last) continue;
        if (holds_focus(slot)) {
            focused.push_back(slot.index);
        } else {
            far.push_back(id);
        }
    }
    for (const auto& id : far)
        drop(id);
    for (std::size_t index : focused) {
        if (Slot* slot = ensure(index); slot && slot->measure) {
            slot->measure = false;
            heights_[index] = measure(slot->node->widget, width);
            tops_valid_ = false;
        }
    }
    compute_tops();
    const int left = px(padding_.left);
    for (auto& [id, slot] : slots_) {
        if (slot.index >= n) continue;
        slot.node->widget->setGeometry(left, tops_[slot.index] - y_, width, heights_[slot.index]);
    }

    // Rows built now were made after the widgets around the list: without this, Tab would reach
    // them only after everything else in the window.
    if (rebuilt_) {
        rebuilt_ = false;
        chain_rows(focusPolicy() & Qt::TabFocus ? this : nullptr);
    }

    adjusting_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, max_scroll());
    bar->setPageStep(std::max(1, view_height));
    bar->setValue(y_);
    adjusting_ = false;
    note_anchor();
    arranging_ = false;
    report_shown();
}

void VirtualListWidget::report_shown() {
    const int view_height = viewport()->height();
    if (rows_.empty()) reported_.reset(); // the next rows are news, whatever they are
    if (!on_shown_ || !emit_ || rows_.empty() || view_height <= 0 || !tops_valid_) return;
    std::size_t top = row_at(y_);
    // The view's top may fall in the gap below a row: that row is out of view.
    if (tops_[top] + heights_[top] <= y_ && top + 1 < rows_.size()) ++top;
    const Element& first = rows_[top];
    const Element& last = rows_[row_at(y_ + view_height - 1)];
    if (!first.key || !last.key) return;
    if (reported_ && reported_->first == *first.key && reported_->second == *last.key) return;
    reported_.emplace(*first.key, *last.key);
    // Queued: the message is applied after this render, never inside it.
    (*emit_)(on_shown_(*first.key, *last.key));
}

QWidget* VirtualListWidget::chain_rows(QWidget* last) const {
    std::vector<const Slot*> shown;
    shown.reserve(slots_.size());
    for (const auto& [id, slot] : slots_) {
        if (slot.node && slot.index < rows_.size()) shown.push_back(&slot);
    }
    std::sort(shown.begin(), shown.end(),
              [](const Slot* a, const Slot* b) { return a->index < b->index; });
    for (const Slot* slot : shown)
        last = chain_focus(*slot->node, last);
    return last;
}

void VirtualListWidget::scrollContentsBy(int, int) {
    if (adjusting_) return;
    // The agent scrolled: the view now holds what the bar says.
    y_ = verticalScrollBar()->value();
    at_end_ = y_ >= verticalScrollBar()->maximum() - 2;
    compute_tops();
    note_anchor();
    arrange();
}

void VirtualListWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Widths changed: every row's height may have.
    for (auto& [id, slot] : slots_)
        slot.measure = true;
    arrange();
}

bool VirtualListWidget::viewportEvent(QEvent* event) {
    // A row's widgets changed what they ask for (a text grew, an image arrived).
    if (event->type() == QEvent::LayoutRequest) {
        for (auto& [id, slot] : slots_)
            slot.measure = true;
        arrange();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QSize VirtualListWidget::sizeHint() const {
    return {256, 192};
}

QSize VirtualListWidget::minimumSizeHint() const {
    return {0, 0};
}

} // namespace bv::toolkit::qt
