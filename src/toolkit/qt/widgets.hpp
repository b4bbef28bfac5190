#pragma once
// The Qt widgets that elements become. Each keeps what it was last given, so the renderer can
// update it in place and touch Qt only where something changed. Every widget lives on the main
// thread; `Emit` queues a message for the update loop.

#include "toolkit/element.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace bv::toolkit::qt {

using Emit = std::function<void(Payload)>;

// The most of a one-line (unwrapped) text a label is given, in bytes: far more than any window
// shows on one line; beyond it the text is cut and ends in "…".
inline constexpr std::size_t one_line_limit = 4096;

// The widest word, in ems of its font, that a wrapped text keeps room for on one line; a longer
// one (a link) may be broken where a layout is short of room.
inline constexpr int unbroken_word_ems = 10;

// Pixel size of text without a size of its own.
inline constexpr float default_text_size = 14;

QFont font_of_size(std::optional<float> size, bool bold = false);

// Colours the default styles of inputs, editors, check boxes and scroll bars use. The outline of
// inputs, editors and check boxes stands out from the background as a control must (3:1); the
// softer border colour is for the scroll bars' handles.
struct InputColors {
    Color background, text, placeholder, border, outline, focus, selection, selection_text,
        on_focus;
    friend bool operator==(const InputColors&, const InputColors&) = default;
};
InputColors input_colors(const Theme& theme);
// The style sheet of a vertical scroll bar: a thin rounded handle on a clear track.
QString scroll_bar_sheet(const InputColors& colors);
// What an input or editor was last styled with.
using InputLook = std::pair<InputColors, Padding>;

// A container: paints its own background and border (per-corner radii) under its child.
class BoxWidget : public QWidget {
    Q_OBJECT
public:
    explicit BoxWidget(QWidget* parent = nullptr);
    void set_style(const std::optional<ContainerStyle>& style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ContainerStyle> style_;
};

// A button around any child. Its colours come from the style evaluated for each status; the
// text colour of the current status reaches unstyled texts inside through the palette.
class ButtonWidget : public QAbstractButton {
    Q_OBJECT
public:
    ButtonWidget(const Emit* out, QWidget* parent = nullptr);
    void set_styles(const std::array<ButtonStyle, 4>& styles);
    void set_on_press(const std::optional<Payload>& message);
    ButtonStatus status() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void refresh_status();

    // Whether the focus came from the keyboard, which is when the ring shows (not when the
    // window hands its first button the focus on opening).
    bool keyboard_focus_ = false;

    const Emit* emit_;
    std::optional<Payload> on_press_;
    std::array<ButtonStyle, 4> styles_{};
    std::optional<ButtonStatus> shown_status_;
};

// How a wrapped text breaks into lines: at word boundaries, and inside a word only where the
// word alone is wider than the line (a link), never inside an accented letter, an emoji sequence
// or a flag. Each line's start and length in UTF-16 units; `width` is the widest line's.
struct WrappedLines {
    std::vector<std::pair<int, int>> lines;
    qreal width = 0, height = 0;
};
// `text` laid out in `font` at most `width` wide (negative: no limit, one line per paragraph).
WrappedLines wrap_lines(const QString& text, const QFont& font, qreal width);

// A text. Its natural width is its longest line unwrapped; given less, it wraps (when allowed)
// and asks for the height of the wrapped lines, or, elided, stays on one line cut with "…".
// Wrapped text is laid out by the toolkit (see `wrap_lines`), not by QLabel, whose word wrap
// never breaks a word that is wider than the line.
class LabelWidget : public QLabel {
    Q_OBJECT
public:
    // Always plain text: what visitors write must never be read as markup.
    explicit LabelWidget(QWidget* parent = nullptr) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
    }
    // Elided: one line, cut at the right where it does not fit, keeping the last `kept` UTF-16
    // units whole. `text()` (and so the accessible name) stays the whole text.
    void set_elide(bool elide, int kept);
    // What an elided label draws at its present width: the whole text, or its start, "…" and
    // the kept end.
    QString shown() const;
    // The whole text, when the label is elided and cut; else empty.
    QString cut_text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // QLabel lays its text out anew for every call; layouts ask again and again, at a few
    // widths, whenever anything in the window changes size. Remembered until the text, font or
    // wrapping changes.
    int heightForWidth(int width) const override;
    void forget_metrics();
    // The lines of the text at the label's present width, as drawn.
    WrappedLines lines() const;
    // What was last applied, so unchanged texts cost no call into Qt.
    std::string content;
    std::optional<Color> color;
    std::optional<float> size;
    bool bold = false;
    std::optional<bool> wrap;
    int alignment = -1;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    mutable std::array<std::pair<int, int>, 4> heights_{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
    mutable std::size_t next_height_ = 0;
    mutable std::optional<QSize> size_hint_;
    mutable std::optional<QSize> minimum_hint_;
    // The wrapped text as last drawn, with the width and alignment it was laid out for.
    struct Drawn {
        int width = 0;
        int alignment = 0;
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0;
    };
    mutable std::optional<Drawn> drawn_;
    bool elide_ = false;
    int kept_ = 0;
};

// A single-line input. Only the agent's edits are reported; the text is rewritten only when the
// state holds something else than the widget shows.
class LineEditWidget : public QLineEdit {
    Q_OBJECT
public:
    LineEditWidget(const Emit* out, QWidget* parent = nullptr);
    void set_value(const std::string& value);
    void set_handlers(std::function<Payload(const std::string&)> on_input,
                      std::optional<Payload> on_submit);
    void set_look(const InputColors& colors, const Padding& padding);
    // At least as wide as its placeholder, which it shows whole.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    std::optional<float> size;

private:
    const Emit* emit_;
    std::string shown_;
    std::function<Payload(const std::string&)> on_input_;
    std::optional<Payload> on_submit_;
    std::optional<InputLook> look_;
};

// The multi-line editor: reports edits and cursor moves as editor actions, grows with its
// content between its minimum and maximum height, and lets a key binding replace what a key
// does (Enter sends, Shift+Enter breaks the line).
class EditorWidget : public QTextEdit {
    Q_OBJECT
public:
    EditorWidget(const Emit* out, QWidget* parent = nullptr);
    void set_content(const EditorContent& content);
    void set_handlers(std::function<Payload(const EditorAction&)> on_action,
                      std::function<std::optional<Payload>(const KeyPress&)> key_binding);
    void set_heights(float min_height, float max_height);
    void set_look(const InputColors& colors, const Padding& padding);
    // At least as wide as its placeholder, which it shows on one line.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    std::optional<float> size;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void report_edit();
    void report_move();
    void fit_height();
    std::pair<std::size_t, std::size_t> cursor_offsets() const;

    const Emit* emit_;
    std::function<Payload(const EditorAction&)> on_action_;
    std::function<std::optional<Payload>(const KeyPress&)> key_binding_;
    std::string shown_;
    std::pair<std::size_t, std::size_t> reported_cursor_{0, 0};
    bool writing_ = false;
    float min_height_ = -1, max_height_ = -1;
    std::optional<InputLook> look_;
};

// A check box drawn by the toolkit: a rounded box filled with the primary colour and a check
// mark when checked, so it reads the same in light and dark themes.
class CheckWidget : public QCheckBox {
    Q_OBJECT
public:
    CheckWidget(const Emit* out, QWidget* parent = nullptr);
    void set_on_toggle(std::function<Payload(bool)> on_toggle);
    void set_colors(const InputColors& colors);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    std::optional<float> size;
    std::string label;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    const Emit* emit_;
    std::function<Payload(bool)> on_toggle_;
    InputColors colors_{};
};

// The mark of a scroll area that holds the keyboard focus: a ring drawn over the area's edge,
// shown only when the focus came from the keyboard (Tab), like a button's, so the agent sees
// where the arrow and page keys will scroll. A click into the area shows none.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QAbstractScrollArea* area);
    void set_color(Color color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractScrollArea* area_;
    bool keyboard_focus_ = false;
    Color color_{};
};

// A vertical scroll area. Anchored to the bottom it opens at the end and follows the end as the
// content grows, until the agent scrolls up; scrolling back down to the end follows again.
// It takes whatever height its parent gives it, with no minimum of its own (Qt's keeps room for
// the bar's arrows); one that shrinks asks for its content's height at its width, so a short
// content needs no more room than without the area, and a long one scrolls within the limits.
class ScrollWidget : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollWidget(QWidget* parent = nullptr);
    void set_anchor_bottom(bool anchored);
    void set_colors(const InputColors& colors);
    void set_shrink(bool shrink);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    FocusRing* ring_;
    bool shrink_ = false;
    bool anchored_ = false;
    bool at_end_ = true;
    bool adjusting_ = false;
    std::optional<InputColors> colors_;
};

class RuleWidget : public QWidget {
    Q_OBJECT
public:
    explicit RuleWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    void set_rule(bool horizontal, float thickness, Color color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool horizontal_ = true;
    float thickness_ = -1;
    Color color_{};
};

// An image drawn inside its rectangle with its aspect ratio kept and its corners rounded.
class ImageWidget : public QWidget {
    Q_OBJECT
public:
    explicit ImageWidget(QWidget* parent = nullptr);
    void set_source(const std::variant<Rgba, Encoded>& source);
    void set_radius(const Radius& radius);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const void* source_id_ = nullptr;
    QImage image_;
    QPixmap scaled_; // the image at the size last drawn, shrunk with area averaging
    Radius radius_{};
};

} // namespace bv::toolkit::qt
