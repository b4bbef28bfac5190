// The scrollable area and the focus ring over its edge.

#include "toolkit/qt/widgets.hpp"

#include "toolkit/qt/convert.hpp"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolTip>
#include <QVBoxLayout>

namespace bv::toolkit::qt {

FocusRing::FocusRing(QAbstractScrollArea* area) : QWidget(area), area_(area) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    area->installEventFilter(this);
}

void FocusRing::set_color(Color color) {
    if (color == color_) return;
    color_ = color;
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != area_) return false;
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(area_->rect());
        break;
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus coming back with its window keeps the look it had when the window was left.
        if (reason != Qt::ActiveWindowFocusReason) {
            keyboard_focus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                              reason == Qt::ShortcutFocusReason;
        }
        if (keyboard_focus_) {
            setGeometry(area_->rect());
            raise(); // above the scroll bar, which the area may have added since
            show();
        }
        break;
    }
    case QEvent::FocusOut:
        hide();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr qreal pen = 2;
    painter.strokePath(
        rounded_path(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), Radius(6)),
        QPen(to_qcolor(color_.with_alpha(1)), pen));
}

// ---------------------------------------------------------------------------------------------

ScrollWidget::ScrollWidget(QWidget* parent) : QScrollArea(parent), ring_(new FocusRing(this)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (!anchored_ || !at_end_) return;
        adjusting_ = true;
        bar->setValue(max);
        adjusting_ = false;
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!adjusting_) at_end_ = value >= bar->maximum() - 2;
    });
}

void ScrollWidget::set_anchor_bottom(bool anchored) {
    if (anchored == anchored_) return;
    anchored_ = anchored;
    if (anchored_) {
        at_end_ = true;
        adjusting_ = true;
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        adjusting_ = false;
    }
}

void ScrollWidget::set_shrink(bool shrink) {
    if (shrink == shrink_) return;
    shrink_ = shrink;
    updateGeometry();
}

bool ScrollWidget::hasHeightForWidth() const {
    return shrink_ && widget();
}

int ScrollWidget::heightForWidth(int width) const {
    const QWidget* content = widget();
    if (!shrink_ || !content) return -1;
    // Measured without the bar: the bar shows only when the content does not fit, and then the
    // area scrolls whatever its height.
    const int frame = 2 * frameWidth();
    const int inner = std::max(width - frame, 0);
    const int height = content->hasHeightForWidth() ? content->heightForWidth(inner)
                                                    : content->sizeHint().height();
    return std::max(height, 0) + frame;
}

QSize ScrollWidget::sizeHint() const {
    QSize hint = QScrollArea::sizeHint();
    if (shrink_ && widget()) hint.setHeight(heightForWidth(hint.width()));
    return hint;
}

bool ScrollWidget::viewportEvent(QEvent* event) {
    // The content asks for another size (a text changed): a shrinking area asks its parent again.
    if (shrink_ && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::viewportEvent(event);
}

void ScrollWidget::set_colors(const InputColors& c) {
    if (colors_ == c) return;
    colors_ = c;
    ring_->set_color(c.focus);
    // Only on the bar: a sheet on the area would cascade into every widget of its content.
    verticalScrollBar()->setStyleSheet(scroll_bar_sheet(c));
}

QString scroll_bar_sheet(const InputColors& c) {
    return QStringLiteral("QScrollBar:vertical{background:transparent;width:10px;margin:2px}"
                          "QScrollBar::handle:vertical{background:%1;border-radius:3px;"
                          "min-height:24px}"
                          "QScrollBar::handle:vertical:hover{background:%2}"
                          "QScrollBar::add-line,QScrollBar::sub-line{height:0}"
                          "QScrollBar::add-page,QScrollBar::sub-page{background:transparent}")
        .arg(css(c.border), css(c.placeholder));
}

} // namespace bv::toolkit::qt
