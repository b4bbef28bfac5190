/*
 * Paints and drives the toolkit's own Qt widgets: rounded frames for boxes and buttons, rules,
 * images, and the colours inputs are styled with. Every rounded shape goes through rounded_path,
 * so the box and button frames, the button's focus ring and the image's clip share one outline.
 * Each setter compares what it is given with what the widget holds and returns early when nothing
 * changed, touching palettes, geometry and repaints only on change. A button works out its status
 * from Qt's enabled, pressed and hover state after each event that can change it, and paints with
 * the style for that status.
 */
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
    // Radii are clamped to half the shorter side, so opposite corners' arcs never overlap: in a
    // 20×10 rectangle a radius of 8 becomes 5, and a negative one becomes 0, a square corner.
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    auto r = [limit](float v) { return std::clamp<qreal>(v, 0, limit); };
    const qreal tl = r(radius.top_left), tr = r(radius.top_right), br = r(radius.bottom_right),
                bl = r(radius.bottom_left);
    QPainterPath path;
    // The outline runs clockwise from the top edge; each arcTo begins where the previous line
    // ended and sweeps -90 degrees around its corner.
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
    // The pixel size is rounded to the nearest whole pixel, so 13.6 gives 14; with no size the
    // default of 14 applies.
    font.setPixelSize(static_cast<int>(std::lround(size.value_or(default_text_size))));
    font.setBold(bold);
    return font;
}

InputColors input_colors(const Theme& theme) {
    const auto& bg = theme.extended.background;
    // Opaque, so that the outline keeps its contrast whatever it is drawn over.
    const float outline_alpha = faded(bg.base.text, bg.base.color, 0.3f, control_contrast).a;
    InputColors colors;
    colors.background = bg.base.color;
    colors.text = bg.base.text;
    colors.placeholder = faded(bg.base.text, bg.base.color, 0.45f);
    colors.border = bg.strong.color;
    // Only the alpha of the faded colour is kept, and it becomes the weight of the text colour in
    // the mix.
    colors.outline = mix(bg.base.color, bg.base.text, outline_alpha);
    colors.focus = theme.palette.primary;
    colors.selection = theme.extended.primary.weak.color;
    colors.selection_text = theme.extended.primary.weak.text;
    colors.on_focus = theme.extended.primary.base.text;
    return colors;
}

namespace {

// Background and border of boxes and buttons, the border drawn inside the widget's rectangle.
void paint_frame(QWidget* widget, const std::optional<Color>& background, const Border& border) {
    // With neither a fill nor a border there is nothing to paint, and no painter is opened.
    if (!background && border.width <= 0) return;
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = border.width;
    // Inset by half the border width, because a stroke is centred on its path: a 2 px border
    // insets 1 px per side and lies wholly inside.
    const QRectF rect = QRectF(widget->rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const QPainterPath path = rounded_path(rect, border.radius);
    if (background) painter.fillPath(path, to_qcolor(*background));
    if (w > 0) painter.strokePath(path, QPen(to_qcolor(border.color), w));
}

} // namespace

BoxWidget::BoxWidget(QWidget* parent) : QWidget(parent) {}

void BoxWidget::set_style(const std::optional<ContainerStyle>& style) {
    if (style == style_) return;
    const auto old_text = style_ ? style_->text : std::nullopt;
    style_ = style;
    const auto new_text = style_ ? style_->text : std::nullopt;
    // The palette is replaced only when the text colour changes, because a new palette reaches
    // every child text and relays them out.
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
    // Without hover events the status would not switch to Hovered until some other event arrived.
    setAttribute(Qt::WA_Hover);
    // Reachable by Tab, but a click leaves the keyboard focus where the agent is typing.
    setFocusPolicy(Qt::TabFocus);
    // Disabled until set_on_press gives a message to send.
    setEnabled(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click sends nothing when there is no message or the emit function is empty.
        if (on_press_ && *emit_) (*emit_)(*on_press_);
    });
}

void ButtonWidget::set_styles(const std::array<ButtonStyle, 4>& styles) {
    if (styles == styles_) return;
    styles_ = styles;
    // Clearing the shown status makes refresh_status treat the current one as new and apply its
    // text colour again.
    shown_status_.reset();
    refresh_status();
}

void ButtonWidget::set_on_press(const std::optional<Payload>& message) {
    on_press_ = message;
    // The button is enabled exactly when a message is set.
    if (isEnabled() != message.has_value()) setEnabled(message.has_value());
}

ButtonStatus ButtonWidget::status() const {
    // Checked in this order, so a button pressed while hovered shows Pressed.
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
            // The label's rectangle is mapped into the button's coordinates before it is tested
            // against the pointer.
            if (!QRect(label->mapTo(this, QPoint(0, 0)), label->rect().size())
                     .contains(help->pos()))
                continue;
            if (const QString whole = label->cut_text(); !whole.isEmpty()) {
                QToolTip::showText(help->globalPos(), whole, this);
                // Returning true keeps the base class from showing a tooltip of its own.
                return true;
            }
        }
    }
    // The base class runs first, so isDown and underMouse already reflect this event when the
    // status is read.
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
    // The first status always applies its palette, because nothing has been shown yet.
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
        // Stroked 2 px wide on a path 2.5 px inside the edge, the ring covers 1.5 to 3.5 px in
        // from it.
        constexpr qreal inset = 2.5, pen = 2;
        const Radius& r = style.border.radius;
        // Each corner radius shrinks by the inset so the ring follows the frame: 6 becomes 3.5,
        // and 2 becomes 0.
        auto less = [](float v) { return std::max(0.0f, v - static_cast<float>(inset)); };
        const Radius inner(less(r.top_left), less(r.top_right), less(r.bottom_right),
                           less(r.bottom_left));
        painter.strokePath(
            rounded_path(QRectF(rect()).adjusted(inset, inset, -inset, -inset), inner),
            QPen(to_qcolor(style.text.with_alpha(1)), pen));
    }
}

// ---------------------------------------------------------------------------------------------

void RuleWidget::set_rule(bool horizontal, float thickness, Color color) {
    if (horizontal == horizontal_ && thickness == thickness_ && color == color_) return;
    // Only the orientation or the thickness changes the size; a new colour alone only repaints.
    const bool resize = horizontal != horizontal_ || thickness != thickness_;
    horizontal_ = horizontal;
    thickness_ = thickness;
    color_ = color;
    if (resize) {
        // At least one pixel thick: 0.3 gives 1, 2.6 gives 3.
        const int t = std::max(1, static_cast<int>(std::lround(thickness)));
        if (horizontal) {
            // The other direction's limits are reset, since the previous orientation may have
            // fixed them.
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
    // Lets layouts ask for the height that keeps the image's aspect ratio at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ImageWidget::set_source(const std::variant<Rgba, Encoded>& source) {
    // The source is identified by the address of its shared buffer; a source pointing at the same
    // buffer is not decoded again.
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
        // Four bytes per pixel: a 10×5 image needs 200 bytes; an empty or shorter buffer leaves a
        // null image.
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
    // Dropping the cached pixmap makes the next paint scale the new image.
    scaled_ = QPixmap();
    // sizeHint and heightForWidth depend on the image, so layouts are told to ask again.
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
    // Keeps the aspect ratio: a 200×100 image at width 150 asks for 75.
    return static_cast<int>(
        std::lround(static_cast<double>(width) * image_.height() / image_.width()));
}

void ImageWidget::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    // Fit inside the rectangle, aspect ratio kept, at the top left.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF(0, 0), fitted);
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels: 100×50 at ratio 2 gives a 200×100 pixmap, which setDevicePixelRatio
    // makes draw at 100×50 again, sharp on dense screens.
    const QSize pixels = (fitted * ratio).toSize();
    if (pixels.isEmpty()) return;
    // The image is scaled again only when the size in pixels changes, not on every paint.
    if (scaled_.size() != pixels) {
        scaled_ = QPixmap::fromImage(
            image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rounded corners come from clipping to the fitted rectangle's path, not the widget's.
    painter.setClipPath(rounded_path(target, radius_));
    painter.drawPixmap(target.topLeft(), scaled_);
}

} // namespace bv::toolkit::qt
