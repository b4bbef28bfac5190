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

QPainterPath rounded_path(const QRectF& rect, const Radius& radius) {
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    auto r = [limit](float v) { return std::clamp<qreal>(v, 0, limit); };
    const qreal tl = r(radius.top_left), tr = r(radius.top_right), br = r(radius.bottom_right),
                bl = r(radius.bottom_left);
    QPainterPath path;
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    path.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    path.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    path.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

QFont font_of_size(std::optional<float> size, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(static_cast<int>(std::lround(size.value_or(default_text_size))));
    font.setBold(bold);
    return font;
}

InputColors input_colors(const Theme& theme) {
    const auto& bg = theme.extended.background;
    return {bg.base.color,
            bg.base.text,
            faded(bg.base.text, bg.base.color, 0.45f),
            bg.strong.color,
            theme.palette.primary,
            theme.extended.primary.weak.color,
            theme.extended.primary.weak.text,
            theme.extended.primary.base.text};
}

namespace {

QString css(Color c) {
    auto byte = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(byte(c.r))
        .arg(byte(c.g))
        .arg(byte(c.b))
        .arg(byte(c.a));
}

QString padding_css(const Padding& p) {
    return QStringLiteral("padding:%1px %2px %3px %4px;")
        .arg(std::lround(p.top))
        .arg(std::lround(p.right))
        .arg(std::lround(p.bottom))
        .arg(std::lround(p.left));
}

// The frame of inputs and editors: one sheet on the widget itself (never on a parent, so the
// rest of the tree keeps the plain, fast style).
QString input_sheet(const char* type, const InputColors& c, const Padding& padding) {
    return QStringLiteral("%1{background:%2;color:%3;border:1px solid %4;border-radius:8px;%5"
                          "selection-background-color:%6;selection-color:%7}"
                          "%1:focus{border-color:%8}"
                          // Read only: muted, and no focus colour even while focused.
                          "%1[readOnly=\"true\"],%1[readOnly=\"true\"]:focus{color:%9;"
                          "border-color:%4}")
        .arg(QLatin1String(type), css(c.background), css(c.text), css(c.border),
             padding_css(padding), css(c.selection), css(c.selection_text), css(c.focus),
             css(c.placeholder));
}

// Background and border of boxes and buttons, the border drawn inside the widget's rectangle.
void paint_frame(QWidget* widget, const std::optional<Color>& background, const Border& border) {
    if (!background && border.width <= 0) return;
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = border.width;
    const QRectF rect = QRectF(widget->rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const QPainterPath path = rounded_path(rect, border.radius);
    if (background) painter.fillPath(path, to_qcolor(*background));
    if (w > 0) painter.strokePath(path, QPen(to_qcolor(border.color), w));
}

// Gives an input or editor of Qt class `type` its sheet and placeholder colour unless it
// already shows this look; returns whether it changed.
bool apply_look(QWidget* input, const char* type, std::optional<InputLook>& shown,
                const InputColors& colors, const Padding& padding) {
    const InputLook look{colors, padding};
    if (shown == look) return false;
    shown = look;
    input->setStyleSheet(input_sheet(type, colors, padding));
    QPalette palette = input->palette();
    palette.setColor(QPalette::PlaceholderText, to_qcolor(colors.placeholder));
    input->setPalette(palette);
    return true;
}

// The sheet's [readOnly="true"] rule takes effect only when the widget is polished again.
template <class Input>
void set_read_only(Input* input, bool read_only) {
    if (input->isReadOnly() == read_only) return;
    input->setReadOnly(read_only);
    input->style()->unpolish(input);
    input->style()->polish(input);
}

} // namespace

// ---------------------------------------------------------------------------------------------

BoxWidget::BoxWidget(QWidget* parent) : QWidget(parent) {}

void BoxWidget::set_style(const std::optional<ContainerStyle>& style) {
    if (style == style_) return;
    const auto old_text = style_ ? style_->text : std::nullopt;
    style_ = style;
    const auto new_text = style_ ? style_->text : std::nullopt;
    if (old_text != new_text) {
        setPalette(
            text_palette(new_text, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}));
    }
    update();
}

void BoxWidget::paintEvent(QPaintEvent*) {
    if (style_) paint_frame(this, style_->background, style_->border);
}

// ---------------------------------------------------------------------------------------------

ButtonWidget::ButtonWidget(const Emit* out, QWidget* parent) : QAbstractButton(parent), emit_(out) {
    setAttribute(Qt::WA_Hover);
    // Reachable by Tab, but a click leaves the keyboard focus where the agent is typing.
    setFocusPolicy(Qt::TabFocus);
    setEnabled(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (on_press_ && *emit_) (*emit_)(*on_press_);
    });
}

void ButtonWidget::set_styles(const std::array<ButtonStyle, 4>& styles) {
    if (styles == styles_) return;
    styles_ = styles;
    shown_status_.reset();
    refresh_status();
}

void ButtonWidget::set_on_press(const std::optional<Payload>& message) {
    on_press_ = message;
    if (isEnabled() != message.has_value()) setEnabled(message.has_value());
}

ButtonStatus ButtonWidget::status() const {
    if (!isEnabled()) return ButtonStatus::Disabled;
    if (isDown()) return ButtonStatus::Pressed;
    if (underMouse()) return ButtonStatus::Hovered;
    return ButtonStatus::Active;
}

bool ButtonWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The button's texts take no pointer events, so the pointer's tooltip comes here: the
        // whole of a text cut short under it.
        auto* help = static_cast<QHelpEvent*>(event);
        for (auto* label : findChildren<LabelWidget*>()) {
            if (!label->isVisible()) continue;
            if (!QRect(label->mapTo(this, QPoint(0, 0)), label->rect().size())
                     .contains(help->pos()))
                continue;
            if (const QString whole = label->cut_text(); !whole.isEmpty()) {
                QToolTip::showText(help->globalPos(), whole, this);
                return true;
            }
        }
    }
    const bool handled = QAbstractButton::event(event);
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::EnabledChange:
        refresh_status();
        break;
    default:
        break;
    }
    return handled;
}

void ButtonWidget::refresh_status() {
    const ButtonStatus now = status();
    if (shown_status_ == now) return;
    const bool text_changed = !shown_status_ || styles_[static_cast<int>(*shown_status_)].text !=
                                                    styles_[static_cast<int>(now)].text;
    shown_status_ = now;
    if (text_changed) {
        setPalette(text_palette(styles_[static_cast<int>(now)].text,
                                {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}));
    }
    update();
}

void ButtonWidget::focusInEvent(QFocusEvent* event) {
    // Focus coming back with its window keeps the look it had when the window was left.
    if (event->reason() != Qt::ActiveWindowFocusReason) {
        keyboard_focus_ = event->reason() == Qt::TabFocusReason ||
                          event->reason() == Qt::BacktabFocusReason ||
                          event->reason() == Qt::ShortcutFocusReason;
    }
    QAbstractButton::focusInEvent(event);
}

void ButtonWidget::paintEvent(QPaintEvent*) {
    const ButtonStyle& style = styles_[static_cast<int>(status())];
    paint_frame(this, style.background, style.border);
    // Buttons take the focus only from the keyboard (Tab): show where it is with a ring just
    // inside the edge in the label's colour, which reads on the button's own fill by design.
    if (hasFocus() && keyboard_focus_) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal inset = 2.5, pen = 2;
        const Radius& r = style.border.radius;
        auto less = [](float v) { return std::max(0.0f, v - static_cast<float>(inset)); };
        const Radius inner(less(r.top_left), less(r.top_right), less(r.bottom_right),
                           less(r.bottom_left));
        painter.strokePath(
            rounded_path(QRectF(rect()).adjusted(inset, inset, -inset, -inset), inner),
            QPen(to_qcolor(style.text.with_alpha(1)), pen));
    }
}

// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------

LineEditWidget::LineEditWidget(const Emit* out, QWidget* parent) : QLineEdit(parent), emit_(out) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        shown_ = to_std(text);
        if (on_input_ && *emit_) (*emit_)(on_input_(shown_));
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (on_submit_ && *emit_) (*emit_)(*on_submit_);
    });
}

void LineEditWidget::set_value(const std::string& value) {
    if (value == shown_) return;
    // The state refused or replaced what the agent typed: show the state's text, keeping the
    // cursor where it was as far as the new text reaches.
    const int cursor = cursorPosition();
    shown_ = value;
    setText(to_qstring(value));
    setCursorPosition(std::min(cursor, static_cast<int>(text().size())));
}

void LineEditWidget::set_handlers(std::function<Payload(const std::string&)> on_input,
                                  std::optional<Payload> on_submit) {
    on_input_ = std::move(on_input);
    on_submit_ = std::move(on_submit);
    set_read_only(this, !on_input_);
}

void LineEditWidget::set_look(const InputColors& colors, const Padding& padding) {
    apply_look(this, "QLineEdit", look_, colors, padding);
}

// ---------------------------------------------------------------------------------------------

EditorWidget::EditorWidget(const Emit* out, QWidget* parent) : QTextEdit(parent), emit_(out) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    connect(this, &QTextEdit::textChanged, this, [this] {
        fit_height();
        if (!writing_) report_edit();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!writing_) report_move();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        if (!writing_) report_move();
    });
}

std::pair<std::size_t, std::size_t> EditorWidget::cursor_offsets() const {
    const QTextCursor cursor = textCursor();
    const QString text = toPlainText();
    return {utf8_offset(text, cursor.position()), utf8_offset(text, cursor.anchor())};
}

void EditorWidget::report_edit() {
    shown_ = to_std(toPlainText());
    reported_cursor_ = cursor_offsets();
    if (on_action_ && *emit_) {
        (*emit_)(on_action_(EditorAction{EditorAction::Kind::Edit, shown_, reported_cursor_.first,
                                         reported_cursor_.second}));
    }
}

void EditorWidget::report_move() {
    const auto now = cursor_offsets();
    if (now == reported_cursor_) return;
    reported_cursor_ = now;
    if (on_action_ && *emit_) {
        (*emit_)(on_action_(EditorAction{EditorAction::Kind::Move, {}, now.first, now.second}));
    }
}

void EditorWidget::set_content(const EditorContent& content) {
    // Equal text: the widget already shows it, with the agent's own cursor and selection.
    if (content.text == shown_) return;
    writing_ = true;
    shown_ = content.text;
    setPlainText(to_qstring(content.text));
    QTextCursor cursor = textCursor();
    cursor.setPosition(utf16_index(content.text, content.anchor));
    cursor.setPosition(utf16_index(content.text, content.position), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    reported_cursor_ = cursor_offsets();
    writing_ = false;
}

void EditorWidget::set_handlers(
    std::function<Payload(const EditorAction&)> on_action,
    std::function<std::optional<Payload>(const KeyPress&)> key_binding) {
    on_action_ = std::move(on_action);
    key_binding_ = std::move(key_binding);
    set_read_only(this, !on_action_);
}

void EditorWidget::set_heights(float min_height, float max_height) {
    if (min_height == min_height_ && max_height == max_height_) return;
    min_height_ = min_height;
    max_height_ = max_height;
    fit_height();
}

void EditorWidget::set_look(const InputColors& colors, const Padding& padding) {
    if (apply_look(this, "QTextEdit", look_, colors, padding)) fit_height();
}

void EditorWidget::fit_height() {
    // The document's height at the viewport's width, plus what lies around the viewport (the
    // frame and the padding), kept between the two limits.
    const int chrome = height() - viewport()->height();
    const qreal content = document()->documentLayout()->documentSize().height();
    int wanted = static_cast<int>(std::ceil(content)) + std::max(chrome, 0);
    if (wanted < min_height_) wanted = static_cast<int>(std::lround(min_height_));
    if (max_height_ > 0 && wanted > max_height_)
        wanted = static_cast<int>(std::lround(max_height_));
    if (wanted != height() || minimumHeight() != wanted) setFixedHeight(wanted);
}

void EditorWidget::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fit_height();
}

void EditorWidget::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (key_binding_ && !isReadOnly()) {
        const auto mods = event->modifiers();
        const KeyPress press{enter ? KeyPress::Key::Enter : KeyPress::Key::Other,
                             mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier),
                             mods.testFlag(Qt::AltModifier), mods.testFlag(Qt::MetaModifier)};
        if (auto message = key_binding_(press)) {
            if (*emit_) (*emit_)(std::move(*message));
            event->accept();
            return;
        }
    }
    if (enter && !isReadOnly()) {
        // A plain line break (Qt would insert a soft line separator for Shift+Enter).
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

CheckWidget::CheckWidget(const Emit* out, QWidget* parent) : QCheckBox(parent), emit_(out) {
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        if (on_toggle_ && *emit_) (*emit_)(on_toggle_(checked));
    });
}

void CheckWidget::set_on_toggle(std::function<Payload(bool)> on_toggle) {
    on_toggle_ = std::move(on_toggle);
    if (isEnabled() != static_cast<bool>(on_toggle_)) setEnabled(static_cast<bool>(on_toggle_));
}

void CheckWidget::set_colors(const InputColors& colors) {
    if (colors == colors_) return;
    colors_ = colors;
    update();
}

namespace {
constexpr int check_box = 16;
constexpr int check_gap = 8;
} // namespace

QSize CheckWidget::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int label_width = text().isEmpty() ? 0 : check_gap + metrics.horizontalAdvance(text());
    return {check_box + label_width + 1, std::max(check_box + 2, metrics.height())};
}

void CheckWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QRectF box(0.5, (height() - check_box) / 2.0 + 0.5, check_box - 1, check_box - 1);
    const QPainterPath path = rounded_path(box, Radius(4));
    if (isChecked()) {
        painter.fillPath(path, to_qcolor(colors_.focus));
        QPen pen(to_qcolor(colors_.on_focus), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF o = box.topLeft();
        const QPointF mark[] = {o + QPointF(3.5, 7.5), o + QPointF(6.5, 10.5),
                                o + QPointF(11.5, 4.5)};
        painter.drawPolyline(mark, 3);
    } else {
        painter.fillPath(path, to_qcolor(colors_.background));
        painter.strokePath(path, QPen(to_qcolor(colors_.border.with_alpha(1)), 1.5));
    }
    if (hasFocus()) {
        painter.strokePath(rounded_path(box.adjusted(-1.5, -1.5, 1.5, 1.5), Radius(5)),
                           QPen(to_qcolor(colors_.focus), 1));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(check_box + check_gap, 0, width() - check_box - check_gap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------

void RuleWidget::set_rule(bool horizontal, float thickness, Color color) {
    if (horizontal == horizontal_ && thickness == thickness_ && color == color_) return;
    const bool resize = horizontal != horizontal_ || thickness != thickness_;
    horizontal_ = horizontal;
    thickness_ = thickness;
    color_ = color;
    if (resize) {
        const int t = std::max(1, static_cast<int>(std::lround(thickness)));
        if (horizontal) {
            setMinimumWidth(0);
            setMaximumWidth(QWIDGETSIZE_MAX);
            setFixedHeight(t);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
            setFixedWidth(t);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        }
    }
    update();
}

void RuleWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), to_qcolor(color_));
}

// ---------------------------------------------------------------------------------------------

ImageWidget::ImageWidget(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ImageWidget::set_source(const std::variant<Rgba, Encoded>& source) {
    const void* id = std::visit(
        [](const auto& s) -> const void* {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, Rgba>)
                return s.pixels.get();
            else
                return s.data.get();
        },
        source);
    if (id == source_id_) return;
    source_id_ = id;
    if (const auto* rgba = std::get_if<Rgba>(&source)) {
        const std::size_t need = std::size_t{4} * rgba->width * rgba->height;
        if (rgba->pixels && rgba->pixels->size() >= need && need > 0) {
            image_ = QImage(rgba->pixels->data(), static_cast<int>(rgba->width),
                            static_cast<int>(rgba->height), static_cast<qsizetype>(rgba->width) * 4,
                            QImage::Format_RGBA8888)
                         .copy();
        } else {
            image_ = QImage();
        }
    } else {
        const auto& data = std::get<Encoded>(source).data;
        image_ = data ? QImage::fromData(data->data(), static_cast<int>(data->size())) : QImage();
    }
    scaled_ = QPixmap();
    updateGeometry();
    update();
}

void ImageWidget::set_radius(const Radius& radius) {
    if (radius == radius_) return;
    radius_ = radius;
    update();
}

QSize ImageWidget::sizeHint() const {
    return image_.isNull() ? QSize(0, 0) : image_.size();
}

bool ImageWidget::hasHeightForWidth() const {
    return !image_.isNull();
}

int ImageWidget::heightForWidth(int width) const {
    if (image_.isNull() || image_.width() == 0) return 0;
    return static_cast<int>(
        std::lround(static_cast<double>(width) * image_.height() / image_.width()));
}

void ImageWidget::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    // Fit inside the rectangle, aspect ratio kept, at the top left.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF(0, 0), fitted);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (fitted * ratio).toSize();
    if (pixels.isEmpty()) return;
    if (scaled_.size() != pixels) {
        scaled_ = QPixmap::fromImage(
            image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(rounded_path(target, radius_));
    painter.drawPixmap(target.topLeft(), scaled_);
}

} // namespace bv::toolkit::qt
