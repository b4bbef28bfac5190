#pragma once
// A layout that places its items left to right and starts a new line when the next item does
// not fit the width (the wrapping row).

#include <QLayout>
#include <QList>

namespace bv::toolkit::qt {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr) : QLayout(parent) {}
    ~FlowLayout() override;

    void set_spacing(int item, int line);

    void addItem(QLayoutItem* item) override;
    void insert_widget(int index, QWidget* widget);
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int item_spacing_ = 0;
    int line_spacing_ = 0;
};

} // namespace bv::toolkit::qt
