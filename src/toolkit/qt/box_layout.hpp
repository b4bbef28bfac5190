#pragma once
// The layout of columns and rows. Without a child that fills the main axis, the children pack at
// the start: a trailing stretch takes the spare room. That stretch must not make the box ask its
// own parent for more room, so it does not count towards the box's expanding directions.
// (Packing by the layout's own alignment would size the box by its size hint and ignore the
// height that wrapping texts need at the actual width.)

#include <QBoxLayout>

namespace bv::toolkit::qt {

class BoxLayout : public QBoxLayout {
public:
    BoxLayout(Direction direction, QWidget* parent) : QBoxLayout(direction, parent) {}

    Qt::Orientations expandingDirections() const override {
        Qt::Orientations directions;
        for (int i = 0; i < count(); ++i) {
            QLayoutItem* item = itemAt(i);
            if (!item->spacerItem()) directions |= item->expandingDirections();
        }
        return directions;
    }

    void set_packed(bool packed) {
        if (packed == packed_) return;
        if (packed) {
            addStretch(1);
        } else {
            delete takeAt(count() - 1);
        }
        packed_ = packed;
    }

    void clear() {
        while (QLayoutItem* item = takeAt(0))
            delete item;
        packed_ = false;
    }

private:
    bool packed_ = false;
};

} // namespace bv::toolkit::qt
