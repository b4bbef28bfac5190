#pragma once
// The layout of columns and rows. Without a child that fills the main axis, the children pack at
// the start: a trailing stretch takes the spare room. That stretch must not make the box ask its
// own parent for more room, so it does not count towards the box's expanding directions.
// (Packing by the layout's own alignment would size the box by its size hint and ignore the
// height that wrapping texts need at the actual width.)
//
// A row given less width than its children ask for takes the shortfall from its widest child
// first, then from the next widest, each down to its minimum: in a row of buttons only the labels
// that must break onto a second line do, where Qt would narrow every child alike and break them
// all. With too little even for every child's minimum, the children keep their minimums and the
// last ones are cut off at the row's end, so that none covers another. With room enough, Qt lays
// the row out. A stacking row short of even its children's minimums puts the first child on a
// line of its own instead, and the others below it at the end.

#include <QBoxLayout>
#include <QVBoxLayout>

#include <vector>

namespace bv::toolkit::qt {

class BoxLayout : public QBoxLayout {
public:
    BoxLayout(Direction direction, QWidget* parent) : QBoxLayout(direction, parent) {}

    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;

    void set_packed(bool packed);
    void clear();
    // A row that stacks: see `Row::stack`.
    void set_stacking(bool stacking);
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;

private:
    // Whether a stacking row is too narrow at `width` for its children's least widths side by
    // side; it then lays them out on two lines.
    bool stacks(int width) const;
    // The height of the two lines at `width`, margins included; places the items when `apply`.
    int stacked(const QRect& rect, bool apply) const;
    // The width of each item when the row is `width` wide and short of room, or false when Qt's
    // own distribution applies.
    bool shortened(int width, std::vector<int>& widths) const;

    bool packed_ = false;
    bool stacking_ = false;
    // The last height worked out for a short row, by width.
    mutable int cached_width_ = -1;
    mutable int cached_height_ = 0;
};

// The layout inside a container or button. Qt measures a child at the width its parent offers,
// whatever the child's own maximum width; a container capped narrower than its parent would then
// ask for the height of its wrapped text at the parent's width, fewer lines than it shows at its
// own. Measured here at the width the container can take.
class ContainerLayout : public QVBoxLayout {
public:
    explicit ContainerLayout(QWidget* parent) : QVBoxLayout(parent) {}

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;

private:
    int capped(int width) const;
};

} // namespace bv::toolkit::qt
