// The inputs: one-line text input, multi-line editor and check box.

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
#include <QStyleOption>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QToolTip>
#include <QVBoxLayout>

namespace bv::toolkit::qt {

namespace {

QString padding_css(const Padding& p) {
    return QStringLiteral("padding:%1px %2px %3px %4px;")
        .arg(std::lround(p.top))
        .arg(std::lround(p.right))
        .arg(std::lround(p.bottom))
        .arg(std::lround(p.left));
}

// The frame of inputs and editors: one sheet on the widget itself (never on a parent, so the
// rest of the tree keeps the plain, fast style). The text colours go into the palette instead:
// a sheet's text colour would also set the placeholder's, at half its alpha, too faint to read.
QString input_sheet(const char* type, const InputColors& c, const Padding& padding) {
    return QStringLiteral("%1{background:%2;border:1px solid %3;border-radius:8px;%4"
                          "selection-background-color:%5;selection-color:%6}"
                          "%1:focus{border-color:%7}"
                          // Read only: no focus colour even while focused.
                          "%1[readOnly=\"true\"],%1[readOnly=\"true\"]:focus{border-color:%3}")
        .arg(QLatin1String(type), css(c.background), css(c.outline), padding_css(padding),
             css(c.selection), css(c.selection_text), css(c.focus));
}

// The text and placeholder colours of an input or editor; read only, its text is muted.
void apply_text_colors(QWidget* input, const InputColors& colors, bool read_only) {
    QPalette palette = input->palette();
    palette.setColor(QPalette::Text, to_qcolor(read_only ? colors.placeholder : colors.text));
    palette.setColor(QPalette::PlaceholderText, to_qcolor(colors.placeholder));
    if (palette != input->palette()) input->setPalette(palette);
}

// Gives an input or editor of Qt class `type` its sheet and text colours unless it already shows
// this look; returns whether it changed.
template <class Input>
bool apply_look(Input* input, const char* type, std::optional<InputLook>& shown,
                const InputColors& colors, const Padding& padding) {
    const InputLook look{colors, padding};
    if (shown == look) return false;
    shown = look;
    input->setStyleSheet(input_sheet(type, colors, padding));
    apply_text_colors(input, colors, input->isReadOnly());
    return true;
}

// The sheet's [readOnly="true"] rule takes effect only when the widget is polished again.
template <class Input>
void set_read_only(Input* input, bool read_only, const std::optional<InputLook>& look) {
    if (input->isReadOnly() == read_only) return;
    input->setReadOnly(read_only);
    input->style()->unpolish(input);
    input->style()->polish(input);
    if (look) apply_text_colors(input, look->first, read_only);
}

} // namespace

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
    set_read_only(this, !on_input_, look_);
}

void LineEditWidget::set_look(const InputColors& colors, const Padding& padding) {
    if (apply_look(this, "QLineEdit", look_, colors, padding)) updateGeometry();
}

QSize LineEditWidget::minimumSizeHint() const {
    const QSize least = QLineEdit::minimumSizeHint();
    if (placeholderText().isEmpty()) return least;
    // What lies around the text: the frame and padding the style takes, the text margins and
    // the line edit's own margin of 2 on each side.
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins text = textMargins();
    const int chrome = width() - contents.width() + text.left() + text.right() + 2 * 2;
    const qreal words = QFontMetricsF(font()).horizontalAdvance(placeholderText());
    return {std::max(least.width(), static_cast<int>(std::ceil(words)) + chrome + 1),
            least.height()};
}

QSize LineEditWidget::sizeHint() const {
    const QSize hint = QLineEdit::sizeHint();
    return {std::max(hint.width(), minimumSizeHint().width()), hint.height()};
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
    set_read_only(this, !on_action_, look_);
}

void EditorWidget::set_heights(float min_height, float max_height) {
    if (min_height == min_height_ && max_height == max_height_) return;
    min_height_ = min_height;
    max_height_ = max_height;
    fit_height();
}

void EditorWidget::set_look(const InputColors& colors, const Padding& padding) {
    if (apply_look(this, "QTextEdit", look_, colors, padding)) {
        fit_height();
        updateGeometry();
    }
}

QSize EditorWidget::minimumSizeHint() const {
    const QSize least = QTextEdit::minimumSizeHint();
    if (placeholderText().isEmpty()) return least;
    // The frame and the padding around the viewport, where the placeholder is drawn.
    const Padding padding = look_ ? look_->second : Padding{};
    const int chrome = 2 * frameWidth() + static_cast<int>(std::lround(padding.left)) +
                       static_cast<int>(std::lround(padding.right));
    const qreal words = QFontMetricsF(font()).horizontalAdvance(placeholderText());
    return {std::max(least.width(), static_cast<int>(std::ceil(words)) + chrome + 1),
            least.height()};
}

QSize EditorWidget::sizeHint() const {
    const QSize hint = QTextEdit::sizeHint();
    return {std::max(hint.width(), minimumSizeHint().width()), hint.height()};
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
// Room around the box for the focus ring (2 wide) and a gap of the background between the two,
// so the ring stands out against the background also beside a checked box's fill.
constexpr int check_margin = 3;
} // namespace

QSize CheckWidget::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int label_width = text().isEmpty() ? 0 : check_gap + metrics.horizontalAdvance(text());
    return {check_margin + check_box + label_width + 1,
            std::max(check_box + 2 * check_margin, metrics.height())};
}

void CheckWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    // On whole pixels, so that outline and ring are drawn at their full colour, not blurred.
    const QRectF box(check_margin, (height() - check_box) / 2, check_box, check_box);
    if (isChecked()) {
        painter.fillPath(rounded_path(box, Radius(4)), to_qcolor(colors_.focus));
        QPen pen(to_qcolor(colors_.on_focus), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF o = box.topLeft();
        const QPointF mark[] = {o + QPointF(4, 8), o + QPointF(7, 11), o + QPointF(12, 5)};
        painter.drawPolyline(mark, 3);
    } else {
        constexpr qreal pen = 1.5;
        const QPainterPath path =
            rounded_path(box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), Radius(4));
        painter.fillPath(path, to_qcolor(colors_.background));
        painter.strokePath(path, QPen(to_qcolor(colors_.outline), pen));
    }
    if (hasFocus()) {
        painter.strokePath(rounded_path(box.adjusted(-2, -2, 2, 2), Radius(6)),
                           QPen(to_qcolor(colors_.focus.with_alpha(1)), 2));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const int left = check_margin + check_box + check_gap;
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace bv::toolkit::qt
