#pragma once
// Colours, themes and the style values that views attach to containers, buttons and texts.
// Styles are plain functions of the theme (and, for buttons, the button's status); the renderer
// evaluates them and turns the result into widget style sheets.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bv::toolkit {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    // 0xRRGGBB, 8-bit sRGB components taken as value / 255, alpha 1.
    static constexpr Color rgb8(std::uint32_t hex) {
        return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f,
                1.0f};
    }
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color transparent{0, 0, 0, 0};
inline constexpr Color white{1, 1, 1, 1};

struct Palette {
    Color background, text, primary, success, warning, danger;
    friend bool operator==(const Palette&, const Palette&) = default;
};

// A colour with the text colour that reads well on it.
struct Pair {
    Color color, text;
    friend bool operator==(const Pair&, const Pair&) = default;
};

struct Shades {
    Pair base, weak, strong;
    friend bool operator==(const Shades&, const Shades&) = default;
};

// The toolkit's derived palette (see style.cpp for how each shade is mixed).
struct Extended {
    Shades background, primary, success, warning, danger;
    friend bool operator==(const Extended&, const Extended&) = default;
};

Extended extend(const Palette& palette);

// WCAG relative luminance of an opaque colour (alpha is not looked at), 0 to 1.
float luminance(Color c);
// WCAG contrast ratio of two opaque colours, 1 to 21; text wants at least 4.5.
float contrast(Color a, Color b);
// `from` moved `amount` (0 to 1) of the way to `to`, in sRGB, alpha included.
Color mix(Color from, Color to, float amount);
// The contrast text wants against what it is drawn on (WCAG AA for normal text).
inline constexpr float legible_contrast = 4.5f;
// The contrast the outline of a control (an input's border, a check box) wants against what it
// is drawn on.
inline constexpr float control_contrast = 3.0f;
// `text` made translucent by as much as `alpha` asks, but never so much that, drawn over
// `background`, it falls below `least` (the least alpha from `alpha` up that reaches it).
Color faded(Color text, Color background, float alpha, float least = legible_contrast);

struct Theme {
    std::string name;
    Palette palette;
    Extended extended;

    static Theme custom(std::string name, Palette palette) {
        auto ext = extend(palette);
        return Theme{std::move(name), palette, ext};
    }
    friend bool operator==(const Theme&, const Theme&) = default;
};

// Corner radii: top left, top right, bottom right, bottom left.
struct Radius {
    float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
    constexpr Radius() = default;
    constexpr Radius(float all)
        : top_left(all), top_right(all), bottom_right(all), bottom_left(all) {} // NOLINT
    constexpr Radius(float tl, float tr, float br, float bl)
        : top_left(tl), top_right(tr), bottom_right(br), bottom_left(bl) {}
    friend bool operator==(const Radius&, const Radius&) = default;
};

struct Border {
    Color color = transparent;
    float width = 0;
    Radius radius{};
    friend bool operator==(const Border&, const Border&) = default;
};

struct ContainerStyle {
    std::optional<Color> text;
    std::optional<Color> background;
    Border border{};
    friend bool operator==(const ContainerStyle&, const ContainerStyle&) = default;
};

enum class ButtonStatus { Active, Hovered, Pressed, Disabled };

struct ButtonStyle {
    std::optional<Color> background;
    Color text{};
    Border border{};
    friend bool operator==(const ButtonStyle&, const ButtonStyle&) = default;
};

struct TextStyle {
    std::optional<Color> color;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

using ContainerStyleFn = std::function<ContainerStyle(const Theme&)>;
using ButtonStyleFn = std::function<ButtonStyle(const Theme&, ButtonStatus)>;
using TextStyleFn = std::function<TextStyle(const Theme&)>;

// The toolkit's own styles, which views use unchanged or build on.
namespace styles {
ButtonStyle primary_button(const Theme& theme, ButtonStatus status);
ButtonStyle text_button(const Theme& theme, ButtonStatus status); // no background
TextStyle danger_text(const Theme& theme);                        // the palette's danger colour
} // namespace styles

} // namespace bv::toolkit
