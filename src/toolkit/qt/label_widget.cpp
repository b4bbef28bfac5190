// The text element's label: wrapped or cut to one line, and its size for a width.

#include "toolkit/qt/widgets.hpp"

#include "toolkit/qt/convert.hpp"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

namespace bv::toolkit::qt {

namespace {

// QTextLayout ends a line at the Unicode line separator, not at a line feed.
QString layout_text(const QString& text) {
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return laid;
}

// Lines of `layout` at most `width` wide, breaking as `mode` says (no limit: one line per
// paragraph), aligned in that width; returns the height of the lines.
qreal lay_out(QTextLayout& layout, qreal width, QTextOption::WrapMode mode,
              Qt::Alignment alignment = Qt::AlignLeft) {
    // As good as no limit: a text the views show is far narrower than this.
    constexpr qreal unlimited = 1e7;
    QTextOption option(width < 0 ? Qt::AlignLeft : alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : mode);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width < 0 ? unlimited : std::max<qreal>(width, 0));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

WrappedLines lines_of(const QTextLayout& layout, qreal height) {
    WrappedLines out;
    out.height = height;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        out.lines.emplace_back(line.textStart(), line.textLength());
        out.width = std::max(out.width, line.naturalTextWidth());
    }
    return out;
}

} // namespace

WrappedLines wrap_lines(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(layout_text(text), font);
    const qreal height = lay_out(layout, width, QTextOption::WrapAtWordBoundaryOrAnywhere);
    return lines_of(layout, height);
}

WrappedLines LabelWidget::lines() const {
    if (!wordWrap()) return wrap_lines(text(), font(), -1);
    return wrap_lines(text(), font(), contentsRect().width());
}

int LabelWidget::heightForWidth(int width) const {
    if (!wordWrap()) return QLabel::heightForWidth(width);
    for (const auto& [w, h] : heights_) {
        if (w == width) return h;
    }
    const QMargins m = contentsMargins();
    const qreal lines = wrap_lines(text(), font(), width - m.left() - m.right()).height;
    const int height = static_cast<int>(std::ceil(lines)) + m.top() + m.bottom();
    heights_[next_height_++ % heights_.size()] = {width, height};
    return height;
}

void LabelWidget::forget_metrics() {
    heights_.fill({-1, 0});
    size_hint_.reset();
    minimum_hint_.reset();
    drawn_.reset();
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
    return text();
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
    if (!elide_ && !wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QRect room = contentsRect();
    if (elide_) {
        style()->drawItemText(&painter, room, static_cast<int>(QLabel::alignment()), option.palette,
                              isEnabled(), shown(), foregroundRole());
        return;
    }
    // Laid out again only when the width, the alignment or the text changed.
    const Qt::Alignment align = QLabel::alignment();
    if (!drawn_ || drawn_->width != room.width() || drawn_->alignment != static_cast<int>(align)) {
        auto layout = std::make_unique<QTextLayout>(layout_text(text()), font());
        layout->setCacheEnabled(true);
        const qreal height =
            lay_out(*layout, room.width(), QTextOption::WrapAtWordBoundaryOrAnywhere, align);
        drawn_ = Drawn{room.width(), static_cast<int>(align), std::move(layout), height};
    }
    qreal top = room.top();
    if (align & Qt::AlignVCenter) top += std::max<qreal>((room.height() - drawn_->height) / 2, 0);
    if (align & Qt::AlignBottom) top += std::max<qreal>(room.height() - drawn_->height, 0);
    painter.setPen(option.palette.color(foregroundRole()));
    drawn_->layout->draw(&painter, QPointF(room.left(), top));
}

QSize LabelWidget::minimumSizeHint() const {
    if (elide_) {
        // Room for the ellipsis and the kept end; the rest of the text may go.
        const QSize hint = sizeHint();
        const QFontMetricsF metrics(font());
        const QString least = QString(QChar(0x2026)) + text().right(std::max(kept_, 0));
        const QMargins m = contentsMargins();
        const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(least))) + m.left() +
                          m.right() + 1;
        return {std::min(width, hint.width()), hint.height()};
    }
    if (!wordWrap()) return QLabel::minimumSizeHint();
    if (minimum_hint_) return *minimum_hint_;
    // Wide enough for the longest word, so that a narrow layout breaks between words; but a
    // very long word (a link) may be broken rather than hold its column open.
    QTextLayout words(layout_text(text()), font());
    lay_out(words, 0, QTextOption::WordWrap);
    const qreal longest = lines_of(words, 0).width;
    const qreal cap = unbroken_word_ems * static_cast<qreal>(QFontInfo(font()).pixelSize());
    const QMargins m = contentsMargins();
    const int width = static_cast<int>(std::ceil(std::min(longest, cap))) + m.left() + m.right();
    // As QLabel does: the height of the text unbroken; layouts ask the height at a width apart.
    const qreal height = wrap_lines(text(), font(), -1).height;
    minimum_hint_ = QSize(width, static_cast<int>(std::ceil(height)) + m.top() + m.bottom());
    return *minimum_hint_;
}

QSize LabelWidget::sizeHint() const {
    if (!wordWrap()) return QLabel::sizeHint();
    if (size_hint_) return *size_hint_;
    // The longest line unbroken, measured as the wrapped layout measures, so that a label given
    // its hint shows each line whole.
    const QMargins m = contentsMargins();
    const qreal longest = wrap_lines(text(), font(), -1).width;
    const int width = static_cast<int>(std::ceil(longest)) + m.left() + m.right();
    size_hint_ = QSize(width, heightForWidth(width));
    return *size_hint_;
}

} // namespace bv::toolkit::qt
