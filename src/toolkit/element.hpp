#pragma once
// The element tree: a plain value that describes the window's contents. Views build it afresh on
// every rebuild; the renderer reconciles it with the live widgets. No Qt type appears here.

#include "toolkit/inline_function.hpp"
#include "toolkit/payload.hpp"
#include "toolkit/style.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bv::toolkit {

struct Element;

// A single child, shared immutably so that copying a tree is cheap.
class Child {
public:
    Child();                // an empty space
    Child(Element element); // NOLINT(google-explicit-constructor)
    template <class N>
    requires(!std::is_same_v<std::decay_t<N>, Element> && !std::is_same_v<std::decay_t<N>, Child>)
        Child(N&& node); // NOLINT(google-explicit-constructor)
    const Element& operator*() const { return *ptr_; }
    const Element* operator->() const { return ptr_.get(); }

private:
    std::shared_ptr<const Element> ptr_{};
};

struct Length {
    enum class Kind { Shrink, Fill, Fixed };
    Kind kind = Kind::Shrink;
    float value = 0;

    static constexpr Length shrink() { return {Kind::Shrink, 0}; }
    static constexpr Length fill() { return {Kind::Fill, 0}; }
    static constexpr Length fixed(float px) { return {Kind::Fixed, px}; }
    friend bool operator==(const Length&, const Length&) = default;
};

enum class Align { Start, Center, End };

// One number for all sides, or two: vertical, then horizontal.
struct Padding {
    float top = 0, right = 0, bottom = 0, left = 0;
    constexpr Padding() = default;
    constexpr Padding(float all) : top(all), right(all), bottom(all), left(all) {} // NOLINT
    constexpr Padding(float vertical, float horizontal)
        : top(vertical), right(horizontal), bottom(vertical), left(horizontal) {}
    constexpr Padding(float t, float r, float b, float l) : top(t), right(r), bottom(b), left(l) {}
    friend bool operator==(const Padding&, const Padding&) = default;
};

struct Column {
    std::vector<Element> children{};
    float spacing = 0;
    Padding padding{};
    Length width = Length::shrink();
    Length height = Length::shrink();
    Align align_x = Align::Start;
};

struct Row {
    std::vector<Element> children{};
    float spacing = 0;
    Padding padding{};
    Length width = Length::shrink();
    Length height = Length::shrink();
    Align align_y = Align::Start;
    // Where the children's least widths do not fit side by side, the first takes the whole width
    // and the others go onto a line below it, at its end (an input above its buttons, a text
    // above its buttons), instead of everything being squeezed.
    bool stack = false;
};

// A row that breaks onto further lines when its children do not fit the width.
struct WrapRow {
    std::vector<Element> children{};
    float spacing = 0;
    float line_spacing = 0;
    Length width = Length::fill();
};

struct Container {
    Child child{};
    Padding padding{};
    Length width = Length::shrink();
    Length height = Length::shrink();
    std::optional<float> max_width{};
    std::optional<float> max_height{};
    std::optional<float> min_width{}; // the least width its parent may give it
    Align align_x = Align::Start;
    Align align_y = Align::Start;
    ContainerStyleFn style{}; // empty: no style of its own
};

struct Text {
    std::string content{};
    std::optional<float> size{}; // none: the toolkit's default size
    TextStyleFn style{};         // empty: inherited colour
    Length width = Length::shrink();
    Align align_x = Align::Start;
    bool bold = false;
    bool wrap = true;
    // One line, cut at the right with "…" where it does not fit (a name, a site, a file name);
    // the whole text shows in its tooltip. `wrap` is then not looked at. An elided text asks for
    // its whole width but makes do with as little as the ellipsis.
    bool elide = false;
    // Bytes at the end of the content that stay whole when an elided text is cut, so that a
    // file's size after its name still shows ("report-2024-…pdf · 2 KB" keeps " · 2 KB").
    std::size_t kept_end = 0;
};

struct Button {
    Child child{};
    Padding padding{5};
    Length width = Length::shrink();
    Length height = Length::shrink();
    ButtonStyleFn style{};             // empty: styles::primary_button
    std::optional<Payload> on_press{}; // none: shown disabled
};

struct TextInput {
    std::string placeholder{};
    std::string value{};
    bool secure = false;
    std::optional<float> size{};
    Padding padding{5};
    Length width = Length::fill();
    std::function<Payload(const std::string&)> on_input{}; // empty: no input handler (disabled)
    std::optional<Payload> on_submit{};                    // Enter
};

// The contents of the multi-line editor: its text and the cursor as UTF-8 byte offsets. The
// position is where the cursor is, the anchor the other end of the selection.
struct EditorContent {
    std::string text{};
    std::size_t position = 0;
    std::size_t anchor = 0;
    friend bool operator==(const EditorContent&, const EditorContent&) = default;
};

// What the agent did in the editor. An edit carries the whole new text; a move only changes the
// cursor or selection (clicking, selecting, moving with keys, scrolling).
struct EditorAction {
    enum class Kind { Edit, Move };
    Kind kind = Kind::Edit;
    std::string text{};
    std::size_t position = 0;
    std::size_t anchor = 0;

    bool is_edit() const { return kind == Kind::Edit; }
    friend bool operator==(const EditorAction&, const EditorAction&) = default;
};

// Applies an action to editor contents.
EditorContent perform(EditorContent content, const EditorAction& action);

struct KeyPress {
    enum class Key { Enter, Other };
    Key key = Key::Other;
    bool shift = false, control = false, alt = false, command = false;
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

struct Editor {
    EditorContent content{};
    std::string placeholder{};
    std::optional<float> size{};
    Padding padding{5};
    float min_height = 0;
    float max_height = 0; // 0: no limit; the editor grows with its content between the two
    std::function<Payload(const EditorAction&)> on_action{}; // empty: read only
    // A message that replaces the key's default binding, or none for the default.
    std::function<std::optional<Payload>(const KeyPress&)> key_binding{};
};

struct CheckBox {
    std::string label{};
    bool checked = false;
    std::optional<float> size{};
    std::function<Payload(bool)> on_toggle{}; // empty: disabled
};

struct Scrollable {
    Child child{};
    Length width = Length::fill();
    Length height = Length::fill();
    bool anchor_bottom = false; // scroll position counts from the end
};

// The rows of a virtual list: an immutable vector shared between the tree and the renderer, so
// that the renderer can keep the rows it has not built yet without copying them.
class ElementList {
public:
    ElementList() = default;
    ElementList(std::vector<Element> elements); // NOLINT(google-explicit-constructor)
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    const Element& operator[](std::size_t i) const;
    std::vector<Element>::const_iterator begin() const;
    std::vector<Element>::const_iterator end() const;
    // Two lists are the same when they share their rows (a copy of the same list).
    bool same(const ElementList& other) const { return rows_ == other.rows_; }

private:
    std::shared_ptr<const std::vector<Element>> rows_{};
};

// A vertical list that makes widgets only for the rows in view and a margin above and below
// them, so that a thread of 1,000 messages or a list of 20,000 rows opens as fast as one screen
// of rows. Scrolling builds the rows that come into view and drops the ones far out of it.
//
// - Describe each row as a `lazy` element with a key (message id, conversation id): a row is
//   built only when it comes near the view or its digest changes, and the key is what keeps the
//   scroll position, the measured heights and the keyboard focus with the right row when rows
//   come and go around it. Unkeyed rows are told apart by position.
// - Heights: a row that has been on screen counts with its measured height; one never built
//   counts as `estimated_height` (make it near the usual row to keep the scroll bar steady).
// - Scroll position: a rebuild keeps the first row in view where it was on screen, whatever
//   changed above or below it (a keystroke elsewhere, a tick, a preview arriving above). A list
//   not anchored to the bottom whose view is at its very top stays at the top instead, so rows
//   arriving or moving there are seen.
// - `anchor_bottom`: opens on the last row and stays at the end as rows arrive, as long as the
//   agent was at the end; scrolled up, the view stays on what the agent reads.
// - A row holding the keyboard focus keeps its widgets even when scrolled far away; focus
//   moving into a row scrolls it into view.
// - Give the list itself a key (the conversation id) where it shows one of several things: a
//   list of another key is a new list, opening at its start (or end, when anchored).
// - `on_shown`: the message to send when the rows in view change, made from the keys of the first
//   and the last row in view (sent only when both are keyed), so that the application can fetch
//   or drop what those rows show.
struct VirtualList {
    ElementList children{};
    float spacing = 0;
    Padding padding{};
    Length width = Length::fill();
    Length height = Length::fill();
    float estimated_height = 48;
    bool anchor_bottom = false;
    std::function<Payload(const std::string& first, const std::string& last)> on_shown{};
};

struct Rule {
    bool horizontal = true;
    float thickness = 1;
};

struct Space {
    Length width = Length::shrink();
    Length height = Length::shrink();
};

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct Rgba {
    std::uint32_t width = 0, height = 0;
    Bytes pixels{}; // 4 * width * height bytes
};
struct Encoded {
    Bytes data{}; // PNG, JPEG, ...
};

struct Image {
    std::variant<Rgba, Encoded> source{};
    Length width = Length::shrink();
    Length height = Length::shrink();
    Radius radius{};
};

// A subtree that is built only when its widgets need it: when it first appears, when its digest
// differs from the one on screen, or when the theme changed. A long list whose rows are lazy
// costs one small element per row to describe, and only the rows that changed are built.
// The digest must cover everything `build` shows and does (texts, flags, the messages its
// handlers make): a stale digest leaves stale widgets. `build` may run long after the view
// returned (tests look inside trees whose state is gone), so it must own what it reads: make
// lazy elements with `lazy` below, which keeps copies of the arguments.
struct Lazy {
    std::uint64_t digest = 0;
    // Room for a builder and its arguments that keeps a lazy element no bigger than the largest
    // other kind of element.
    InlineFunction<Element, 160> build{};
};

struct Element {
    using Node = std::variant<Column, Row, WrapRow, Container, Text, Button, TextInput, Editor,
                              CheckBox, Scrollable, VirtualList, Rule, Space, Image, Lazy>;
    Node node{};
    // Identity among siblings: keyed children reconcile by key, others by position and kind.
    std::optional<std::string> key{};
    // The widget's name, so tests and focus can find it ("composer").
    std::string id{};
    // A digest of everything the element's subtree shows and does (texts, flags, the messages
    // its handlers make). When a rebuild brings the same digest for the same element and the
    // theme is unchanged, the renderer skips the whole subtree. Leave it empty unless the digest
    // really covers the subtree: a stale digest leaves stale widgets.
    std::optional<std::uint64_t> memo{};

    // Forwarded, so a node built in the call moves into place once.
    template <class N>
    requires(!std::is_same_v<std::remove_cvref_t<N>, Element> && std::is_constructible_v<Node, N>)
        Element(N&& n)
        : node(std::forward<N>(n)) {} // NOLINT(google-explicit-constructor)
    // Defined in element.cpp: each is a visit over every kind of node, done once there instead of
    // in every file that builds or keeps elements.
    Element(const Element& other);
    Element(Element&& other) noexcept;
    Element& operator=(const Element& other);
    Element& operator=(Element&& other) noexcept;
    ~Element();

    Element&& with_key(std::string k) && {
        key = std::move(k);
        return std::move(*this);
    }
    Element&& with_id(std::string i) && {
        id = std::move(i);
        return std::move(*this);
    }
    Element&& with_memo(std::uint64_t digest) && {
        memo = digest;
        return std::move(*this);
    }
};

// `view(args...)` built only when needed (see `Lazy`); the arguments are kept by value.
template <class View, class... Args>
Element lazy(std::uint64_t digest, View view, Args... args) {
    return Lazy{.digest = digest, .build = [view = std::move(view), ... args = std::move(args)] {
                    return Element(view(args...));
                }};
}

// What `element` stands for with its lazy parts built: a lazy element becomes the element it
// builds (keeping the lazy one's key, and its id when it has one); any other is returned as is.
// The renderer does this itself, element by element; tests use it to look inside a tree.
Element expand(const Element& element);
// The same through the whole tree.
Element expand_all(const Element& element);

inline ElementList::ElementList(std::vector<Element> elements)
    : rows_(std::make_shared<const std::vector<Element>>(std::move(elements))) {}
inline std::size_t ElementList::size() const {
    return rows_ ? rows_->size() : 0;
}
inline const Element& ElementList::operator[](std::size_t i) const {
    return (*rows_)[i];
}
inline std::vector<Element>::const_iterator ElementList::begin() const {
    return rows_ ? rows_->begin() : std::vector<Element>::const_iterator{};
}
inline std::vector<Element>::const_iterator ElementList::end() const {
    return rows_ ? rows_->end() : std::vector<Element>::const_iterator{};
}

inline Child::Child(Element element) : ptr_(std::make_shared<const Element>(std::move(element))) {}

// Every empty space is the same value: share one instead of allocating one per default child.
inline Child::Child() {
    static const std::shared_ptr<const Element> empty = std::make_shared<const Element>(Space{});
    ptr_ = empty;
}

// Built in place: a node goes straight into its shared slot without a transient element.
template <class N>
requires(!std::is_same_v<std::decay_t<N>, Element> &&
         !std::is_same_v<std::decay_t<N>, Child>) Child::Child(N&& node)
    : ptr_(std::make_shared<const Element>(std::forward<N>(node))) {}

} // namespace bv::toolkit
