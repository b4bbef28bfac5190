#pragma once
// The widget of a virtual list: a scroll area whose rows are widgets only while they are in view
// or near it. Rows are placed by hand at their offsets (no layout holds them), from heights
// measured once built and estimated before; the scroll position is kept as "this row, this far
// into it" so that rows growing, arriving or leaving elsewhere do not move what the agent reads.

#include "toolkit/element.hpp"
#include "toolkit/qt/node.hpp"
#include "toolkit/qt/widgets.hpp"

#include <QAbstractScrollArea>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bv::toolkit::qt {

class VirtualListWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Rows are built and updated through `reconcile` (the renderer's), which must outlive the
    // widget or be cleared first. The rows in view are reported through `out`.
    VirtualListWidget(Reconcile reconcile, const Emit* out, QWidget* parent = nullptr);
    ~VirtualListWidget() override;

    // Takes the rows and settings of a rebuild and brings the rows in view up to date.
    void set_list(const VirtualList& list);
    void set_colors(const InputColors& colors);
    // Forgets the reconciliation (its renderer is going): rows are no longer built.
    void detach() { reconcile_ = nullptr; }

    // How many rows have widgets now: those near the view, and any kept for its keyboard focus.
    std::size_t built() const { return slots_.size(); }
    // Links the focusable widgets of the built rows into the Tab chain after `last`, row by row
    // in the list's order; returns the last one linked, or `last`.
    QWidget* chain_rows(QWidget* last) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Slot {
        std::unique_ptr<Node> node;
        std::size_t index = 0;
        std::uint64_t generation = 0; // of the rows it last showed
        bool measure = true;          // its height must be measured again
    };

    std::string identity(std::size_t index) const;
    // Scrolls just far enough for `focus`, inside a row, to be wholly in view.
    void reveal(QWidget* focus);
    void arrange();
    Slot* ensure(std::size_t index);
    bool holds_focus(const Slot& slot) const;
    void drop(const std::string& id);
    void compute_tops();
    // The first row whose bottom lies below `y`.
    std::size_t row_at(int y) const;
    void note_anchor();
    int max_scroll() const;
    // Sends the list's message for the rows in view when they are not the ones last reported.
    void report_shown();

    Reconcile reconcile_;
    const Emit* emit_;
    std::function<Payload(const std::string&, const std::string&)> on_shown_;
    std::optional<std::pair<std::string, std::string>> reported_; // the rows in view last sent
    FocusRing* ring_;
    ElementList rows_;
    float spacing_ = 0;
    Padding padding_{};
    float estimated_ = 48;
    bool anchor_bottom_ = false;
    std::uint64_t generation_ = 0;

    std::unordered_map<std::string, Slot> slots_;
    // Measured heights by row identity, kept after a row's widgets go, for when it comes back.
    std::unordered_map<std::string, int> measured_;
    std::vector<int> heights_;
    std::vector<int> tops_; // tops_[i]: the top of row i; tops_[n]: the bottom of the last
    bool tops_valid_ = false;

    int y_ = 0; // the scroll offset shown
    bool at_end_ = true;
    std::optional<std::string> anchor_; // the first row in view ...
    int anchor_delta_ = 0;              // ... and how far the view's top lies below its top
    std::optional<std::size_t> anchor_index_;
    bool arranging_ = false;
    bool adjusting_ = false;
    bool rebuilt_ = false; // rows were built or updated since their Tab order was last set
    std::optional<InputColors> colors_;
};

} // namespace bv::toolkit::qt
