// The text element's label: wrapped or cut to one line, and its size for a width.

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

int LabelWidget::heightForWidth(int width) const {
    for (const auto& [w, h] : heights_) {
        if (w == width) return h;
    }
    const int height = QLabel::heightForWidth(width);
    heights_[next_height_++ % heights_.size()] = {width, height};
    return height;
}

void LabelWidget::forget_metrics() {
    heights_.fill({-1, 0});
    size_hint_.reset();
}

void LabelWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        forget_metrics();
    }
    QLabel::changeEvent(event);
}

void LabelWidget::set_elide(bool elide, int kept) {
    if (elide == elide_ && kept == kept_) return;
    elide_ = elide;
    kept_ = kept;
    forget_metrics();
    updateGeometry();
    update();
}

QString LabelWidget::shown() const {
    const QString whole = text();
    if (!elide_) return whole;
    const QFontMetricsF metrics(font());
    const qreal room = contentsRect().width();
    if (metrics.horizontalAdvance(whole) <= room) return whole;
    const int kept = std::clamp(kept_, 0, static_cast<int>(whole.size()));
    const QString end = whole.right(kept);
    const QString start = whole.left(whole.size() - kept);
    const qreal left = room - metrics.horizontalAdvance(end);
    QString cut = metrics.elidedText(start, Qt::ElideRight, left);
    // Too narrow for even one character and the ellipsis: the ellipsis alone still marks the cut.
    if (cut.isEmpty()) cut = QString(QChar(0x2026));
    return cut + end;
}

QString LabelWidget::cut_text() const {
    if (!elide_ || shown() == text()) return {};
    // The break opportunities the views put into long words mean nothing in a tooltip.
    return QString(text()).remove(QChar(0x200B));
}

bool LabelWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && elide_) {
        const QString whole = cut_text();
        if (whole.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), whole, this);
        }
        return true;
    }
    return QLabel::event(event);
}

void LabelWidget::paintEvent(QPaintEvent* event) {
    if (!elide_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(QLabel::alignment()),
                          palette(), isEnabled(), shown(), foregroundRole());
}

QSize LabelWidget::minimumSizeHint() const {
    if (!elide_) return QLabel::minimumSizeHint();
    // Room for the ellipsis and the kept end; the rest of the text may go.
    const QSize hint = sizeHint();
    const QFontMetricsF metrics(font());
    const QString least = QString(QChar(0x2026)) + text().right(std::max(kept_, 0));
    const QMargins m = contentsMargins();
    const int width =
        static_cast<int>(std::ceil(metrics.horizontalAdvance(least))) + m.left() + m.right() + 1;
    return {std::min(width, hint.width()), hint.height()};
}

QSize LabelWidget::sizeHint() const {
    if (!wordWrap()) return QLabel::sizeHint();
    if (size_hint_) return *size_hint_;
    // QLabel's own hint for wrapping text is a guess at a pleasing shape, narrower than the text
    // needs; an aligned label would then wrap early.
    // Measured with fractional advances and rounded up, as the text layout measures when it
    // wraps; whole-pixel metrics can come out a pixel short and break the last word off.
    const QFontMetricsF metrics(font());
    qreal longest = 0;
    for (const QString& line : text().split(QLatin1Char('\n'))) {
        longest = std::max(longest, metrics.horizontalAdvance(line));
    }
    const QMargins m = contentsMargins();
    const int width =
        static_cast<int>(std::ceil(longest)) + m.left() + m.right() + 2 * margin() + 2;
    size_hint_ = QSize(width, heightForWidth(width));
    return *size_hint_;
}

} // namespace bv::toolkit::qt
