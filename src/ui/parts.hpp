#pragma once
// Small builders shared by the inbox's views.

#include "i18n/i18n.hpp"
#include "toolkit/element.hpp"
#include "ui/theme.hpp"

#include <string>

namespace bv::ui::parts {

inline toolkit::Text text(std::string content, float size, toolkit::TextStyleFn style = {}) {
    return toolkit::Text{.content = std::move(content), .size = size, .style = std::move(style)};
}

inline toolkit::Text muted(std::string content, float size) {
    return text(std::move(content), size, panel::secondary);
}

// A text from outside shown on one line (a name, a site, a file name): cut with "…" where it does
// not fit, so that a long one never breaks onto a second line or pushes its row taller. The last
// `kept_end` bytes (a size after a file name) stay whole.
inline toolkit::Text one_line(std::string content, float size, toolkit::TextStyleFn style = {},
                              std::size_t kept_end = 0) {
    auto t = text(std::move(content), size, std::move(style));
    t.elide = true;
    t.kept_end = kept_end;
    return t;
}

inline std::string label(Lang lang, i18n::Key key) {
    return std::string(i18n::t(lang, key));
}

// `child` centred in a container that fills the space it is given.
inline toolkit::Element centred_fill(toolkit::Element child) {
    return toolkit::Container{.child = std::move(child),
                              .width = toolkit::Length::fill(),
                              .height = toolkit::Length::fill(),
                              .align_x = toolkit::Align::Center,
                              .align_y = toolkit::Align::Center};
}

// A button in the toolkit's text style (no background) around a text.
inline toolkit::Button text_button(std::string content, float size, toolkit::Padding padding,
                                   std::optional<toolkit::Payload> on_press) {
    return toolkit::Button{.child = text(std::move(content), size),
                           .padding = padding,
                           .style = toolkit::styles::text_button,
                           .on_press = std::move(on_press)};
}

} // namespace bv::ui::parts
