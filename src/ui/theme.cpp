#include "ui/theme.hpp"

namespace bv::ui {

namespace {

using toolkit::Border;
using toolkit::Radius;

constexpr float muted_alpha = 0.66f;
constexpr float button_radius = 12;

// No border: zero width and a transparent colour, with the given corners.
Border no_border(Radius radius) {
    return Border{toolkit::transparent, 0, radius};
}

Border strong_line(const Theme& theme, Radius radius) {
    return Border{theme.extended.background.strong.color, 1, radius};
}

} // namespace

toolkit::Palette light_palette() {
    return {
        .background = Color::rgb8(0xF8FAFC),
        .text = Color::rgb8(0x0F172A),
        .primary = Color::rgb8(0x7C3AED),
        .success = Color::rgb8(0x16A34A),
        .warning = Color::rgb8(0xD97706),
        .danger = Color::rgb8(0xDC2626),
    };
}

toolkit::Palette dark_palette() {
    return {
        .background = Color::rgb8(0x0B0B14),
        .text = Color::rgb8(0xF1F5F9),
        .primary = Color::rgb8(0x8B5CF6),
        .success = Color::rgb8(0x22C55E),
        .warning = Color::rgb8(0xF59E0B),
        .danger = Color::rgb8(0xF87171),
    };
}

const Theme& theme(bool dark) {
    // The toolkit asks for the theme on every rebuild; the derived shades are mixed only once.
    static const Theme light = Theme::custom(light_theme_name, light_palette());
    static const Theme night = Theme::custom(dark_theme_name, dark_palette());
    return dark ? night : light;
}

ContainerStyle card_style(const Theme& theme) {
    return {.text = std::nullopt,
            .background = theme.extended.background.base.color,
            .border = strong_line(theme, 20)};
}

ContainerStyle outlined(const Theme& theme) {
    return {.text = std::nullopt, .background = std::nullopt, .border = strong_line(theme, 12)};
}

ContainerStyle status_chip(const Theme& theme) {
    return {.text = theme.palette.text.with_alpha(muted_alpha),
            .background = std::nullopt,
            .border = strong_line(theme, 10)};
}

ContainerStyle unread_badge(const Theme& theme) {
    // The count on it is white: the palette primary, darkened just enough for white to read on
    // it (4.5:1). The light primary needs nothing; the dark theme's lighter violet a little.
    Color fill = theme.palette.primary;
    for (int step = 0; step < 20 && toolkit::contrast(toolkit::white, fill) < 4.5f; ++step)
        fill = toolkit::mix(fill, Color{0, 0, 0, 1}, 0.04f);
    return {.text = std::nullopt, .background = fill, .border = no_border(10)};
}

ContainerStyleFn presence_dot(bool online) {
    return connection_dot(online ? online_green : offline_grey);
}

ContainerStyleFn connection_dot(Color colour) {
    return [colour](const Theme&) {
        return ContainerStyle{.text = std::nullopt, .background = colour, .border = no_border(4)};
    };
}

ContainerStyleFn bubble_style(bool team) {
    if (team) {
        // The sharp corner points at the sender: bottom right for the agent's side.
        return [](const Theme& theme) {
            return ContainerStyle{.text = toolkit::white,
                                  .background = theme.palette.primary,
                                  .border = no_border({18, 18, 6, 18})};
        };
    }
    return [](const Theme& theme) {
        const auto& weak = theme.extended.background.weak;
        return ContainerStyle{.text = weak.text,
                              .background = weak.color,
                              .border = strong_line(theme, {18, 18, 18, 6})};
    };
}

ButtonStyle quiet_button(const Theme& theme, ButtonStatus status) {
    // Disabled looks like active on purpose: a quiet button that cannot act stays unobtrusive.
    const bool lit = status == ButtonStatus::Hovered || status == ButtonStatus::Pressed;
    const auto& shades = theme.extended.background;
    return {.background = lit ? shades.strong.color : shades.weak.color,
            .text = theme.palette.text,
            .border = no_border(button_radius)};
}

ButtonStyle primary_button(const Theme& theme, ButtonStatus status) {
    auto style = toolkit::styles::primary_button(theme, status);
    if (status != ButtonStatus::Disabled) style.text = toolkit::white;
    style.border = no_border(button_radius);
    return style;
}

toolkit::ButtonStyleFn choice_button(bool primary) {
    if (primary) return primary_button;
    return quiet_button;
}

toolkit::ButtonStyleFn row_button(bool selected) {
    return [selected](const Theme& theme, ButtonStatus status) {
        std::optional<Color> background;
        if (selected) {
            background = theme.palette.primary.with_alpha(0.14f);
        } else if (status == ButtonStatus::Hovered) {
            background = theme.extended.background.weak.color;
        }
        return ButtonStyle{.background = background,
                           .text = theme.extended.background.base.text,
                           .border = no_border(button_radius)};
    };
}

namespace panel {
TextStyle secondary(const Theme& theme) {
    return {theme.palette.text.with_alpha(muted_alpha)};
}
} // namespace panel

} // namespace bv::ui
