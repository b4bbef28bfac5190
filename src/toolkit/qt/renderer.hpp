#pragma once
// Turns element trees into Qt widgets. The first tree builds widgets; every later tree is
// reconciled with the live ones: an element with the same kind at the same position (or, among
// keyed siblings, with the same key) updates its widget in place, anything else replaces it. So
// widgets keep their focus, cursor, selection and scroll position across rebuilds, and only what
// changed reaches Qt.

#include "toolkit/element.hpp"
#include "toolkit/qt/widgets.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace bv::toolkit::qt {

struct Node;

class Renderer {
public:
    // Widgets go into `host` (which gets a layout of its own); their messages go to `out`.
    Renderer(QWidget* host, Emit out);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Takes the theme later renders draw with; returns whether it differs from the one before,
    // in which case the next render restyles every widget.
    bool set_theme(const Theme& theme);
    // Renders with the theme last set.
    void render(const Element& root);
    void render(const Element& root, const Theme& theme);
    // How many widgets the last render made anew (replacing or adding).
    std::size_t created() const { return created_; }

private:
    std::unique_ptr<Node> make(const Element& element, QWidget* parent);
    std::unique_ptr<Node> reconcile(std::unique_ptr<Node> node, const Element& element,
                                    QWidget* parent);
    void update(Node& node, const Element& element);
    // Whether the node's widgets already show the element, so that it can be skipped.
    bool current(const Node& node, const Element& element) const;
    // Notes the digest the node now shows.
    static void remember(Node& node, const Element& element);
    template <class Layout>
    void sync_children(Node& node, Layout* layout, const std::vector<Element>& children,
                       Qt::Orientation direction, Align cross);
    // A lazy child built by the attempt to update children in place, at its position.
    using Built = std::optional<std::pair<std::size_t, Element>>;
    // Updates the children in place when they are the same in the same order, else returns
    // false (with `built` holding the lazy child that showed it, so it is not built twice).
    template <class Layout>
    bool update_children(Node& node, Layout* layout, const std::vector<Element>& children,
                         Qt::Orientation direction, Align cross, Built& built);
    void sync_child(Node& node, const Element& child, Align x, Align y);

    QWidget* host_;
    Emit emit_;
    std::optional<Theme> theme_;
    bool theme_changed_ = true;
    InputColors colors_{};
    std::unique_ptr<Node> root_;
    std::size_t created_ = 0;
    // Children were added, removed or moved in this render.
    bool rearranged_ = false;
    // Lists that build rows later hold on to this to know whether the renderer still lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace bv::toolkit::qt
