// One piece: making, updating and placing the widgets of every element kind work on one node
// tree and its bookkeeping (keys, shown values, placements), and each step calls the others.

#include "toolkit/qt/renderer.hpp"

#include "toolkit/qt/box_layout.hpp"
#include "toolkit/qt/convert.hpp"
#include "toolkit/qt/flow_layout.hpp"
#include "toolkit/qt/focus_order.hpp"
#include "toolkit/qt/node.hpp"
#include "toolkit/qt/virtual_list.hpp"

#include <QBoxLayout>
#include <QScrollBar>

#include <unordered_map>

namespace bv::toolkit::qt {

namespace {

// Gives, for each element kind, how it wants to be sized along each axis. The parent reads this
// back through node.lengths in placement_of and sync_child to choose stretch and alignment, so it
// has to agree with the lengths update hands to apply_size for the same kind.
Lengths lengths_of(const Element& element) {
    return std::visit(
        [](const auto& n) -> Lengths {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Column> || std::is_same_v<T, Row> ||
                          std::is_same_v<T, Container> || std::is_same_v<T, Button> ||
                          std::is_same_v<T, Scrollable> || std::is_same_v<T, VirtualList> ||
                          std::is_same_v<T, Space> || std::is_same_v<T, Image>) {
                // These kinds pass both of their own lengths through unchanged.
                return {n.width, n.height};
            } else if constexpr (std::is_same_v<T, Text> || std::is_same_v<T, TextInput> ||
                                 std::is_same_v<T, WrapRow>) {
                // The height is always shrink, whatever else the element holds, which matches the
                // Length::shrink() that update passes to apply_size for a text, an input and a
                // wrap row.
                return {n.width, Length::shrink()};
            } else if constexpr (std::is_same_v<T, Editor>) {
                // An editor always spans its parent's width. update calls no apply_size for it;
                // its height comes from set_heights with the element's min and max heights.
                return {Length::fill(), Length::shrink()};
            } else if constexpr (std::is_same_v<T, Rule>) {
                // A horizontal rule fills across and is exactly its thickness tall; a vertical one
                // is the other way round. For example, horizontal with thickness 1 gives {fill,
                // fixed 1}.
                return n.horizontal ? Lengths{Length::fill(), Length::fixed(n.thickness)}
                                    : Lengths{Length::fixed(n.thickness), Length::fill()};
            } else {
                // Space; a lazy element is built before anything asks.
                return {Length::shrink(), Length::shrink()};
            }
        },
        element.node);
}

// Start maps to left, Center to horizontal centre, and any other value to right; vertical below
// does the same with top, centre and bottom.
Qt::Alignment horizontal(Align a) {
    return a == Align::Start    ? Qt::AlignLeft
           : a == Align::Center ? Qt::AlignHCenter
                                : Qt::AlignRight;
}
Qt::Alignment vertical(Align a) {
    return a == Align::Start    ? Qt::AlignTop
           : a == Align::Center ? Qt::AlignVCenter
                                : Qt::AlignBottom;
}

// Fill expands to take spare room and Fixed keeps its size. Shrink breaks out of the switch, as
// does any kind the switch does not name, and prefers the widget's own hint.
QSizePolicy::Policy policy_of(Length length) {
    switch (length.kind) {
    case Length::Kind::Fill:
        return QSizePolicy::Expanding;
    case Length::Kind::Fixed:
        return QSizePolicy::Fixed;
    case Length::Kind::Shrink:
        break;
    }
    return QSizePolicy::Preferred;
}

// The part of a one-line text the label is given: at most `one_line_limit` bytes, cut where no
// UTF-8 sequence is split.
std::string_view one_line(std::string_view text) {
    // A text within the limit is returned whole, as a view of the caller's bytes.
    if (text.size() <= one_line_limit) return text;
    std::size_t end = one_line_limit;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) until `end` sits on a lead byte, which
    // substr then excludes. If text[limit] is the second byte of a two-byte character, end moves
    // back by one and that whole character is dropped.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Applies lengths and limits to the widget, touching Qt only for what changed.
void apply_size(Node& node, Length width, Length height, std::optional<float> max_width = {},
                std::optional<float> max_height = {}, std::optional<float> min_width = {}) {
    // Each check below compares against the node's record of what was last applied. The records
    // start empty, so the first call for a node sets everything.
    QWidget* w = node.widget;
    if (node.width != width || node.height != height) {
        QSizePolicy policy = w->sizePolicy();
        policy.setHorizontalPolicy(policy_of(width));
        policy.setVerticalPolicy(policy_of(height));
        w->setSizePolicy(policy);
    }
    // The width limits depend on the width and on both width bounds, so a change in any one of the
    // three redoes them.
    if (node.width != width || node.max_width != max_width || node.min_width != min_width) {
        if (width.kind == Length::Kind::Fixed) {
            // A fixed width is capped by max_width. For example, fixed 300 with a max of 200 pins
            // the widget at the width for 200.
            w->setFixedWidth(px(max_width ? std::min(width.value, *max_width) : width.value));
        } else {
            // When a bound is absent it is reset to 0 or QWIDGETSIZE_MAX, so that a limit from an
            // earlier rebuild does not linger on the widget.
            w->setMinimumWidth(min_width ? px(*min_width) : 0);
            w->setMaximumWidth(max_width ? px(*max_width) : QWIDGETSIZE_MAX);
        }
    }
    if (node.height != height || node.max_height != max_height) {
        if (height.kind == Length::Kind::Fixed) {
            w->setFixedHeight(px(max_height ? std::min(height.value, *max_height) : height.value));
        } else {
            // No lower height bound is taken from the element, so the minimum is always cleared.
            w->setMinimumHeight(0);
            w->setMaximumHeight(max_height ? px(*max_height) : QWIDGETSIZE_MAX);
        }
    }
    // Recorded only after Qt has been updated, so the next call compares against what the widget
    // really has.
    node.width = width;
    node.height = height;
    node.max_width = max_width;
    node.max_height = max_height;
    node.min_width = min_width;
}

void apply_padding(Node& node, QLayout* layout, const Padding& padding) {
    // node.padding is empty until the first call, so the margins are always set once.
    if (node.padding == padding) return;
    node.padding = padding;
    layout->setContentsMargins(to_margins(padding));
}

// `shown` is the size last applied, and the caller keeps it on the widget. A missing size counts
// as default_text_size, so an absent size and an explicit default compare equal and the font is
// not set again.
void apply_font(QWidget* w, std::optional<float>& shown, std::optional<float> size) {
    const float want = size.value_or(default_text_size);
    if (shown == want) return;
    shown = want;
    w->setFont(font_of_size(want));
}

// A new child shows with its parent. Only under a parent already on screen must it be shown by
// hand; showing it earlier would lay its subtree out once for every widget made.
void show_in(QWidget* parent, QWidget* child) {
    // Under a parent that is not yet visible nothing is done, because the child appears when its
    // parent does.
    if (parent->isVisible() && child->isHidden()) child->show();
}

// The widget of a node placed at `index` of a box or flow layout.
template <class Layout>
void insert_at(Layout* layout, int index, QWidget* w, int stretch, Qt::Alignment alignment) {
    // A flow layout takes neither stretch nor alignment, while the box layouts take both.
    if constexpr (std::is_same_v<Layout, FlowLayout>) {
        (void)stretch;
        (void)alignment;
        layout->insert_widget(index, w);
    } else {
        layout->insertWidget(index, w, stretch, alignment);
    }
}

} // namespace

// The host gets a vertical layout with no margins and no spacing, and render places the root's
// widget in it.
Renderer::Renderer(QWidget* host, Emit out) : host_(host), emit_(std::move(out)) {
    auto* layout = new QVBoxLayout(host_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

Renderer::~Renderer() {
    // The flag is released first so that the callbacks held by virtual lists, which Qt may keep
    // alive longer, see their weak pointer expired and hand rows back untouched instead of calling
    // into this renderer.
    alive_.reset();
}

bool Renderer::set_theme(const Theme& theme) {
    // The first theme always counts as a change; after that, only a theme that compares unequal
    // does.
    const bool changed = !theme_ || *theme_ != theme;
    if (changed) {
        theme_ = theme;
        // The input colours are derived once per theme. update hands them to inputs, editors,
        // check boxes, scroll areas and lists.
        colors_ = input_colors(theme);
        // Until the next render: setting the same theme again must not hide the change.
        theme_changed_ = true;
    }
    return changed;
}

void Renderer::render(const Element& root, const Theme& theme) {
    // The theme is set before reconciling, because update reads theme_ and theme_changed_.
    set_theme(theme);
    render(root);
}

void Renderer::render(const Element& root) {
    // These are counters for this pass. make raises created_, and sync_children sets rearranged_
    // when it lays children out afresh; together they decide whether the Tab chain is rebuilt.
    created_ = 0;
    rearranged_ = false;
    // The old tree is moved into reconcile and comes back either updated in place or as a new tree
    // when the root's kind or key changed.
    root_ = reconcile(std::move(root_), root, host_);
    // A widget made anew may have the address of the one it replaced, which was deleted: only
    // the layout tells whether it is already in place.
    if (host_->layout()->indexOf(root_->widget) < 0) {
        host_->layout()->addWidget(root_->widget);
        show_in(host_, root_->widget);
    }
    // New widgets join the end of the Tab chain and moved ones keep their old place in it: put
    // it back in the order the window shows them.
    if (created_ > 0 || rearranged_) chain_focus(*root_, nullptr);
    // This is cleared only after the whole tree was visited. While it is set, current is false for
    // every node, so a theme change reaches each widget.
    theme_changed_ = false;
}

// Tells whether a node already shows an element, so that it and its subtree can be skipped. A lazy
// element matches a node built from a lazy with the same digest. A plain one needs a memo of its
// own, the same kind and an equal memo; without a memo it is never current.
bool Renderer::current(const Node& node, const Element& element) const {
    if (theme_changed_) return false;
    if (const auto* lazy = std::get_if<Lazy>(&element.node)) {
        return node.lazy && node.memo == lazy->digest;
    }
    return element.memo && !node.lazy && node.kind == element.node.index() &&
           node.memo == element.memo;
}

// Stores what current compares next time: the lazy element's digest, or the element's memo. When
// the element has no memo, the node stays never current.
void Renderer::remember(Node& node, const Element& element) {
    const auto* lazy = std::get_if<Lazy>(&element.node);
    node.lazy = lazy != nullptr;
    node.memo = lazy ? std::optional(lazy->digest) : element.memo;
}

// Decides for one node whether to keep it as it is, update its widget in place, or replace it. The
// returned node is the one the caller must hold from now on.
std::unique_ptr<Node> Renderer::reconcile(std::unique_ptr<Node> node, const Element& element,
                                          QWidget* parent) {
    // With the same key and an unchanged element, the whole subtree is reused without touching a
    // single widget.
    if (node && node->key == element.key && current(*node, element)) return node;
    if (std::holds_alternative<Lazy>(element.node)) {
        node = reconcile(std::move(node), expand(element), parent);
    } else if (node && node->kind == element.node.index() && node->key == element.key) {
        // With the same kind and key, the widget stays and only its properties are brought up to
        // date.
        update(*node, element);
    } else {
        // Deleting the widget takes its Qt children with it. Callers find that the new widget is
        // not in their layout and add it.
        if (node) delete node->widget;
        node = make(element, parent);
    }
    remember(*node, element);
    return node;
}

// Creates a node and its widget for the element's kind under `parent`, then fills it in through
// update, like any kept node.
std::unique_ptr<Node> Renderer::make(const Element& element, QWidget* parent) {
    // make counts every widget it creates, so that render knows new widgets joined the Tab chain.
    ++created_;
    auto node = std::make_unique<Node>();
    node->kind = element.node.index();
    node->key = element.key;
    // Widgets are handed the address of emit_, a member that lives as long as the renderer.
    const Emit* out = &emit_;
    node->widget = std::visit(
        [&](const auto& n) -> QWidget* {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Column>) {
                auto* w = new QWidget(parent);
                new BoxLayout(QBoxLayout::TopToBottom, w);
                return w;
            } else if constexpr (std::is_same_v<T, Row>) {
                auto* w = new QWidget(parent);
                new BoxLayout(QBoxLayout::LeftToRight, w);
                return w;
            } else if constexpr (std::is_same_v<T, WrapRow>) {
                auto* w = new QWidget(parent);
                auto* layout = new FlowLayout(w);
                layout->setContentsMargins(0, 0, 0, 0);
                return w;
            } else if constexpr (std::is_same_v<T, Container>) {
                // A container and a button each get a ContainerLayout for their single child,
                // which sync_child fills.
                auto* w = new BoxWidget(parent);
                new ContainerLayout(w);
                return w;
            } else if constexpr (std::is_same_v<T, Text>) {
                return new LabelWidget(parent);
            } else if constexpr (std::is_same_v<T, Button>) {
                auto* w = new ButtonWidget(out, parent);
                new ContainerLayout(w);
                return w;
            } else if constexpr (std::is_same_v<T, TextInput>) {
                return new LineEditWidget(out, parent);
            } else if constexpr (std::is_same_v<T, Editor>) {
                return new EditorWidget(out, parent);
            } else if constexpr (std::is_same_v<T, CheckBox>) {
                return new CheckWidget(out, parent);
            } else if constexpr (std::is_same_v<T, Scrollable>) {
                return new ScrollWidget(parent);
            } else if constexpr (std::is_same_v<T, Rule>) {
                return new RuleWidget(parent);
            } else if constexpr (std::is_same_v<T, Image>) {
                return new ImageWidget(parent);
            } else if constexpr (std::is_same_v<T, VirtualList>) {
                // Rows are built by the list as they come into view, for as long as this
                // renderer lives.
                return new VirtualListWidget(
                    [this, alive = std::weak_ptr<bool>(alive_)](
                        std::unique_ptr<Node> row, const Element& element, QWidget* parent) {
                        // The list widget is owned by Qt and may outlive this renderer. Once the
                        // flag has expired, a row is returned as it came.
                        if (alive.expired()) return row;
                        return reconcile(std::move(row), element, parent);
                    },
                    out, parent);
            } else if constexpr (std::is_same_v<T, Lazy>) {
                // reconcile expands a lazy element before calling make, so this branch is never
                // reached.
                Q_UNREACHABLE(); // built by `reconcile` before it gets here
                return nullptr;
            } else {
                // Space is the only kind left. It is a plain widget whose size comes from
                // apply_size alone.
                static_assert(std::is_same_v<T, Space>);
                return new QWidget(parent);
            }
        },
        element.node);
    // A kind's layout is kept on the node for later updates. Its margins are zeroed so that only
    // the element's padding, applied in update, spaces the children.
    node->layout = node->widget->layout();
    if (node->layout) node->layout->setContentsMargins(0, 0, 0, 0);
    // A new widget is filled in by the same update as a kept one, so the two paths show the same
    // element alike.
    update(*node, element);
    return node;
}

// Writes an element's properties onto the node's existing widget, comparing cached values first so
// that Qt is touched only where something differs.
void Renderer::update(Node& node, const Element& element) {
    QWidget* widget = node.widget;
    // The id becomes the Qt object name, and is set only when it changes.
    if (node.id != element.id) {
        node.id = element.id;
        widget->setObjectName(to_qstring(element.id));
    }
    // The lengths are refreshed on every update, because the parent reads them right after this
    // call to place the node.
    node.lengths = lengths_of(element);
    const Theme& theme = *theme_;
    std::visit(
        [&](const auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Column> || std::is_same_v<T, Row>) {
                constexpr bool is_column = std::is_same_v<T, Column>;
                auto* layout = static_cast<BoxLayout*>(node.layout);
                apply_size(node, n.width, n.height);
                // Padding becomes the layout's margins, on top of the zero set in make.
                apply_padding(node, layout, n.padding);
                if (node.spacing != n.spacing) {
                    node.spacing = n.spacing;
                    layout->setSpacing(px(n.spacing));
                }
                if constexpr (is_column) {
                    sync_children(node, layout, n.children, Qt::Vertical, n.align_x);
                } else {
                    // Only a row is told about stacking; a column never is.
                    layout->set_stacking(n.stack);
                    sync_children(node, layout, n.children, Qt::Horizontal, n.align_y);
                }
            } else if constexpr (std::is_same_v<T, WrapRow>) {
                auto* layout = static_cast<FlowLayout*>(node.layout);
                // The height is always passed as shrink, so a wrap row is as tall as its lines
                // need.
                apply_size(node, n.width, Length::shrink());
                layout->set_spacing(px(n.spacing), px(n.line_spacing));
                // Align::Start is passed only because sync_children needs a cross alignment; the
                // flow layout places nothing by it.
                sync_children(node, layout, n.children, Qt::Horizontal, Align::Start);
            } else if constexpr (std::is_same_v<T, Container>) {
                auto* box = static_cast<BoxWidget*>(widget);
                apply_size(node, n.width, n.height, n.max_width, n.max_height, n.min_width);
                apply_padding(node, node.layout, n.padding);
                // The style function is called with the theme on every update. A container without
                // one clears the box's style.
                box->set_style(n.style ? std::optional(n.style(theme)) : std::nullopt);
                sync_child(node, *n.child, n.align_x, n.align_y);
            } else if constexpr (std::is_same_v<T, Text>) {
                auto* label = static_cast<LabelWidget*>(widget);
                apply_size(node, n.width, Length::shrink());
                // Eliding wins over wrapping: a text that elides is kept on one line even when it
                // asks to wrap.
                const bool wraps = n.wrap && !n.elide;
                // Switching modes drops the label's cached heights and hints, which were measured
                // for the other mode.
                if (label->wrap != wraps) {
                    label->wrap = wraps;
                    label->setWordWrap(wraps);
                    label->forget_metrics();
                }
                // The text is always centred vertically; only the horizontal side comes from the
                // element.
                const int align = static_cast<int>(horizontal(n.align_x) | Qt::AlignVCenter);
                if (label->alignment != align) {
                    label->alignment = align;
                    label->setAlignment(Qt::Alignment(align));
                }
                // A one-line text cannot show more than a window's width of characters, but Qt
                // lays out all it is given: a name of megabytes from outside would freeze the
                // window. Bounded here whatever the views did.
                const std::string_view shown =
                    wraps ? std::string_view(n.content) : one_line(n.content);
                // The comparison uses the bytes actually shown, so a long text whose first
                // one_line_limit bytes are unchanged is not set again.
                if (label->content != shown) {
                    label->content = shown;
                    // A cut text gets an ellipsis after its last whole character, so the reader
                    // sees that it goes on.
                    label->setText(shown.size() == n.content.size()
                                       ? to_qstring(n.content)
                                       : to_qstring(std::string(shown)) + QChar(0x2026));
                    // New text makes every measured height and hint stale.
                    label->forget_metrics();
                }
                // The kept end counted in the label's own units; none of a text cut above.
                int kept = 0;
                // kept_end counts UTF-8 bytes, but shown() counts QString units, so the kept tail
                // is converted. For example, "😀.png" (8 bytes) with kept_end 8 keeps the emoji's 2
                // units plus 4, giving 6. A kept_end longer than the content is clamped to the
                // whole text.
                if (n.elide && n.kept_end > 0 && shown.size() == n.content.size()) {
                    const std::size_t from =
                        n.content.size() - std::min(n.kept_end, n.content.size());
                    kept = static_cast<int>(
                        QString::fromUtf8(n.content.data() + from,
                                          static_cast<qsizetype>(n.content.size() - from))
                            .size());
                }
                // set_elide returns early when both values are as before.
                label->set_elide(n.elide, kept);
                // The font is rebuilt only when the size or boldness differs from what the label
                // last had.
                if (label->size != n.size.value_or(default_text_size) || label->bold != n.bold) {
                    label->size = n.size.value_or(default_text_size);
                    label->bold = n.bold;
                    label->setFont(font_of_size(n.size, n.bold));
                }
                using TextFn = TextStyle (*)(const Theme&);
                // Only a plain function pointer can be compared between rebuilds. A capturing
                // lambda or any other callable yields null here and is restyled on every update.
                const TextFn* plain = n.style.template target<TextFn>();
                const TextFn fn = plain ? *plain : nullptr;
                // A restyle happens after a theme change, for a style that is not a plain
                // function, or for a different function than last time.
                const bool restyle = theme_changed_ || !fn || fn != node.text_style;
                node.text_style = fn;
                // Without a restyle, the colour shown stays. Without any style, the colour is
                // none.
                const std::optional<Color> color = !restyle  ? label->color
                                                   : n.style ? n.style(theme).color
                                                             : std::optional<Color>{};
                if (color != label->color) {
                    label->color = color;
                    // Every role a text may be drawn in: inside a button a label draws in the
                    // button's ButtonText (Qt passes a button's roles down to its children), so
                    // a colour set for WindowText alone would be ignored there.
                    label->setPalette(text_palette(
                        color, {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}));
                }
            } else if constexpr (std::is_same_v<T, Button>) {
                auto* button = static_cast<ButtonWidget*>(widget);
                apply_size(node, n.width, n.height);
                apply_padding(node, node.layout, n.padding);
                using ButtonFn = ButtonStyle (*)(const Theme&, ButtonStatus);
                const ButtonStyleFn& fn = n.style;
                const ButtonFn* plain = fn.template target<ButtonFn>();
                // A button with no style uses primary_button, so an absent style and an explicit
                // primary_button share the same cached looks.
                const ButtonFn same_fn = !fn ? &styles::primary_button : plain ? *plain : nullptr;
                if (theme_changed_ || !same_fn || same_fn != node.button_style) {
                    // One look is kept for each status value 0 to 3, worked out all at once so the
                    // button can switch between them without asking again.
                    std::array<ButtonStyle, 4> styles;
                    for (int s = 0; s < 4; ++s) {
                        const auto status = static_cast<ButtonStatus>(s);
                        styles[s] = fn ? fn(theme, status) : styles::primary_button(theme, status);
                    }
                    button->set_styles(styles);
                }
                // This is recorded even when null, so that a non-plain style never compares as
                // unchanged next time.
                node.button_style = same_fn;
                button->set_on_press(n.on_press);
                sync_child(node, *n.child, Align::Start, Align::Center);
                // The child is drawn on the button; the pointer belongs to the button. Whether the
                // child is new is not told by its address, which may be that of the one deleted.
                QWidget* child = node.children.front()->widget;
                // This is checked on every update, because a replaced child is a new widget that
                // starts without the attribute.
                if (!child->testAttribute(Qt::WA_TransparentForMouseEvents))
                    child->setAttribute(Qt::WA_TransparentForMouseEvents);
            } else if constexpr (std::is_same_v<T, TextInput>) {
                auto* input = static_cast<LineEditWidget*>(widget);
                apply_size(node, n.width, Length::shrink());
                // The look is handed over on every update, with the theme's input colours and the
                // element's padding.
                input->set_look(colors_, n.padding);
                apply_font(input, input->size, n.size);
                const QString placeholder = to_qstring(n.placeholder);
                if (input->placeholderText() != placeholder) {
                    input->setPlaceholderText(placeholder);
                    input->updateGeometry(); // its least width is the placeholder's
                }
                const auto mode = n.secure ? QLineEdit::Password : QLineEdit::Normal;
                if (input->echoMode() != mode) input->setEchoMode(mode);
                // The handlers are replaced on every update, so they follow the latest element.
                input->set_handlers(n.on_input, n.on_submit);
                input->set_value(n.value);
            } else if constexpr (std::is_same_v<T, Editor>) {
                auto* editor = static_cast<EditorWidget*>(widget);
                editor->set_look(colors_, n.padding);
                apply_font(editor, editor->size, n.size);
                const QString placeholder = to_qstring(n.placeholder);
                if (editor->placeholderText() != placeholder) {
                    editor->setPlaceholderText(placeholder);
                    editor->updateGeometry(); // its least width is the placeholder's
                }
                editor->set_handlers(n.on_action, n.key_binding);
                editor->set_content(n.content);
                // The editor bounds its own height from these, since its height gets no
                // apply_size.
                editor->set_heights(n.min_height, n.max_height);
            } else if constexpr (std::is_same_v<T, CheckBox>) {
                auto* check = static_cast<CheckWidget*>(widget);
                if (check->label != n.label) {
                    check->label = n.label;
                    check->setText(to_qstring(n.label));
                }
                apply_font(check, check->size, n.size);
                if (check->isChecked() != n.checked) check->setChecked(n.checked);
                check->set_on_toggle(n.on_toggle);
                // The colours are passed each time; they change only with the theme.
                check->set_colors(colors_);
            } else if constexpr (std::is_same_v<T, Scrollable>) {
                auto* scroll = static_cast<ScrollWidget*>(widget);
                apply_size(node, n.width, n.height);
                scroll->set_shrink(n.height.kind == Length::Kind::Shrink);
                scroll->set_colors(colors_);
                // The content is reconciled with the viewport as its parent, which is where a
                // scroll area keeps its widget.
                std::unique_ptr<Node> child =
                    reconcile(node.children.empty() ? nullptr : std::move(node.children.front()),
                              *n.child, scroll->viewport());
                // The area forgets a deleted widget, so a new one at the same address differs.
                if (scroll->widget() != child->widget) {
                    scroll->takeWidget(); // the old one is already deleted
                    scroll->setWidget(child->widget);
                    // setWidget turns the widget's background fill on, so it is turned off again
                    // to let the area's own background show through.
                    child->widget->setAutoFillBackground(false);
                    show_in(scroll, child->widget);
                }
                // A scroll area holds exactly one child node, replaced by the reconciled one.
                node.children.clear();
                node.children.push_back(std::move(child));
                scroll->set_anchor_bottom(n.anchor_bottom);
            } else if constexpr (std::is_same_v<T, VirtualList>) {
                auto* list = static_cast<VirtualListWidget*>(widget);
                apply_size(node, n.width, n.height);
                list->set_colors(colors_);
                // The list receives the whole element and builds its rows through the reconcile
                // callback given to it in make.
                list->set_list(n);
            } else if constexpr (std::is_same_v<T, Rule>) {
                // The rule's colour is taken from the theme's strong background on every update.
                static_cast<RuleWidget*>(widget)->set_rule(n.horizontal, n.thickness,
                                                           theme.extended.background.strong.color);
            } else if constexpr (std::is_same_v<T, Space>) {
                apply_size(node, n.width, n.height);
            } else if constexpr (std::is_same_v<T, Image>) {
                auto* image = static_cast<ImageWidget*>(widget);
                image->set_source(n.source);
                image->set_radius(n.radius);
                apply_size(node, n.width, n.height);
            } else {
                static_assert(std::is_same_v<T, Lazy>); // built by `reconcile`
            }
        },
        element.node);
}

// Keeps the single child of a container or button: reconciles it under the node's widget, adds it
// to the layout if it is new, and aligns it where it does not fill.
void Renderer::sync_child(Node& node, const Element& child, Align x, Align y) {
    auto* layout = static_cast<QBoxLayout*>(node.layout);
    std::unique_ptr<Node> next = reconcile(
        node.children.empty() ? nullptr : std::move(node.children.front()), child, node.widget);
    // Aligned the given way where it does not fill.
    Qt::Alignment alignment{};
    // An axis that fills takes no alignment, so the layout stretches the child along it. For
    // example, with width fill, height shrink and both aligns Center, only AlignVCenter is set.
    if (next->lengths.width.kind != Length::Kind::Fill) alignment |= horizontal(x);
    if (next->lengths.height.kind != Length::Kind::Fill) alignment |= vertical(y);
    // Not in the layout: made anew, perhaps at the address of the one deleted.
    if (layout->indexOf(next->widget) < 0) {
        // Added with stretch 0, so the child is sized by its own policy, which apply_size set.
        layout->addWidget(next->widget, 0, alignment);
        next->alignment = alignment;
        show_in(node.widget, next->widget);
    } else if (next->alignment != alignment) {
        layout->setAlignment(next->widget, alignment);
        next->alignment = alignment;
    }
    // The node's children list ends up holding only the reconciled child.
    node.children.clear();
    node.children.push_back(std::move(next));
}

namespace {

// Where a child sits in its parent's box: the stretch along the main axis and the alignment
// across it (none when it fills that way).
struct Placement {
    // 1 when the child fills the main axis, otherwise 0.
    int stretch = 0;
    Qt::Alignment alignment{};
    // Tells the parent that some child takes the spare room along the main axis.
    bool fills_main = false;
};

// For example, in a column a child with height fill, width shrink and cross Center gets stretch 1,
// AlignHCenter and fills_main true. In a row, the same child gets stretch 0 and no alignment,
// since its height fills.
Placement placement_of(const Lengths& lengths, Qt::Orientation direction, Align cross) {
    const bool vertical_box = direction == Qt::Vertical;
    const Length main = vertical_box ? lengths.height : lengths.width;
    const Length across = vertical_box ? lengths.width : lengths.height;
    Placement p;
    p.fills_main = main.kind == Length::Kind::Fill;
    p.stretch = p.fills_main ? 1 : 0;
    if (across.kind != Length::Kind::Fill)
        p.alignment = vertical_box ? horizontal(cross) : vertical(cross);
    return p;
}

} // namespace

// The fast path: it succeeds only when every child keeps its index, key and kind, updating each in
// place and adjusting placements without rebuilding the layout. A false return hands over to the
// full rebuild in sync_children.
template <class Layout>
bool Renderer::update_children(Node& node, Layout* layout, const std::vector<Element>& children,
                               Qt::Orientation direction, Align cross, Built& built) {
    auto& old = node.children;
    // A different count, or a differing key or kind at any index, is found before any child is
    // updated.
    if (old.size() != children.size()) return false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Element& element = children[i];
        if (old[i]->key != element.key) return false;
        // A lazy element's kind shows once it is built.
        if (!std::holds_alternative<Lazy>(element.node) && old[i]->kind != element.node.index()) {
            return false;
        }
    }
    bool fill_main = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Node& child = *old[i];
        const Element& element = children[i];
        // Unchanged children are skipped here but still placed below, because placement reads only
        // their cached lengths.
        if (!current(child, element)) {
            if (std::holds_alternative<Lazy>(element.node)) {
                // The expansion is left in `built` when its kind differs, so that sync_children
                // reuses it for that index instead of expanding again.
                built.emplace(i, expand(element));
                if (built->second.node.index() != child.kind) return false; // to be replaced
                update(child, built->second);
                // Cleared after a successful update, so that no earlier expansion is carried into
                // the full rebuild.
                built.reset();
            } else {
                update(child, element);
            }
            // This remembers the original element, so a lazy child stores its digest rather than
            // the expanded memo.
            remember(child, element);
        }
        const Placement p = placement_of(child.lengths, direction, cross);
        fill_main |= p.fills_main;
        if constexpr (!std::is_same_v<Layout, FlowLayout>) {
            if (child.stretch != p.stretch) {
                layout->setStretchFactor(child.widget, p.stretch);
                child.stretch = p.stretch;
            }
            if (child.alignment != p.alignment) {
                layout->setAlignment(child.widget, p.alignment);
                child.alignment = p.alignment;
            }
        }
    }
    // The layout learns whether any child fills the main axis; it is packed only when none does.
    if constexpr (!std::is_same_v<Layout, FlowLayout>) layout->set_packed(!fill_main);
    return true;
}

// Brings a box or flow layout's children in line with the elements. Kept nodes are matched by key,
// or by index when unkeyed; leftovers are deleted; and every item is reinserted in the new order.
template <class Layout>
void Renderer::sync_children(Node& node, Layout* layout, const std::vector<Element>& children,
                             Qt::Orientation direction, Align cross) {
    // The common case, a rebuild with the same children in the same order: update each in
    // place and leave the layout alone.
    Built built;
    if (update_children(node, layout, children, direction, cross, built)) return;
    // The layout is about to be rebuilt, so render must redo the Tab chain.
    rearranged_ = true;

    auto& old = node.children;
    // The views point into the old nodes' keys, which stay alive while their nodes are moved
    // between vectors. With duplicate keys, emplace keeps the first index, and a later element
    // with that key finds the slot already empty and gets a new node.
    std::unordered_map<std::string_view, std::size_t> by_key;
    for (std::size_t j = 0; j < old.size(); ++j) {
        if (old[j]->key) by_key.emplace(*old[j]->key, j);
    }
    std::vector<std::unique_ptr<Node>> next(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Element& element = children[i];
        std::unique_ptr<Node>* match = nullptr;
        if (element.key) {
            if (auto it = by_key.find(*element.key); it != by_key.end()) match = &old[it->second];
        } else if (i < old.size() && old[i] && !old[i]->key) {
            match = &old[i];
        }
        std::unique_ptr<Node> kept = match && *match ? std::move(*match) : nullptr;
        // The expansion left by update_children is used here. The lazy element is then remembered
        // over it, so that its digest is what the node stores.
        if (built && built->first == i) {
            next[i] = reconcile(std::move(kept), built->second, node.widget);
            remember(*next[i], element);
        } else {
            next[i] = reconcile(std::move(kept), element, node.widget);
        }
    }
    // Every old node not moved into `next` is a leftover.
    for (auto& left : old) {
        if (left) delete left->widget; // leaves the layout with it
    }

    // Kept widgets may have moved and new ones come in between: lay the items out afresh, in
    // the new order.
    if constexpr (std::is_same_v<Layout, FlowLayout>) {
        // Deleting a layout item leaves the widget it held alone.
        while (QLayoutItem* item = layout->takeAt(0))
            delete item;
    } else {
        layout->clear();
    }
    bool fill_main = false;
    // Each child is reinserted at its new index with its placement, which is recorded on its node
    // for the fast path next time.
    for (std::size_t i = 0; i < next.size(); ++i) {
        Node& child = *next[i];
        const Placement p = placement_of(child.lengths, direction, cross);
        fill_main |= p.fills_main;
        insert_at(layout, static_cast<int>(i), child.widget, p.stretch, p.alignment);
        child.stretch = p.stretch;
        child.alignment = p.alignment;
        // A new child under a visible parent is shown here; kept ones are already visible.
        show_in(node.widget, child.widget);
    }
    if constexpr (!std::is_same_v<Layout, FlowLayout>) layout->set_packed(!fill_main);
    // The new order becomes the node's children, and the old vector's moved-out slots are
    // discarded.
    node.children = std::move(next);
}

} // namespace bv::toolkit::qt
