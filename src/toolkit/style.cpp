// The derived palette and the toolkit's own styles.
//
// Every shade is a straight mix in sRGB of two palette colours, so the derivation reads the same
// for light and dark palettes: "toward the text" means darker on a light background and lighter
// on a dark one.
//   background.base   the palette background
//   background.weak   background mixed 6% toward the text: fills of quiet controls, bubbles
//   background.strong background mixed 16% toward the text: borders, rules, hovered fills
//   <accent>.base     the palette colour itself (primary, success, warning, danger)
//   <accent>.weak     the accent mixed 40% toward the background: tints
//   <accent>.strong   the accent mixed 12% toward the text: hovered controls
// The text paired with each shade is the lighter of the palette text and background on a shade
// whose relative luminance (WCAG) is below 0.3, else the darker of the two. The cut sits above
// the point of equal contrast (about 0.18) on purpose: saturated accents such as violet or red
// read better, and look as people expect, with light text.

#include "toolkit/style.hpp"

#include <algorithm>
#include <cmath>

namespace bv::toolkit {
namespace {

float channel_luminance(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Color readable_on(Color shade, const Palette& palette) {
    const bool text_is_lighter = luminance(palette.text) > luminance(palette.background);
    const Color lighter = text_is_lighter ? palette.text : palette.background;
    const Color darker = text_is_lighter ? palette.background : palette.text;
    return luminance(shade) < 0.3f ? lighter : darker;
}

Pair pair(Color color, const Palette& palette) {
    return {color, readable_on(color, palette)};
}

Shades accent(Color color, const Palette& palette) {
    return {pair(color, palette), pair(mix(color, palette.background, 0.40f), palette),
            pair(mix(color, palette.text, 0.12f), palette)};
}

} // namespace

Color mix(Color from, Color to, float amount) {
    auto lerp = [amount](float a, float b) { return a + (b - a) * amount; };
    return {lerp(from.r, to.r), lerp(from.g, to.g), lerp(from.b, to.b), lerp(from.a, to.a)};
}

Color faded(Color text, Color background, float alpha, float least) {
    for (; alpha < 1.0f; alpha += 0.01f) {
        if (contrast(mix(background, text, alpha), background) >= least) break;
    }
    return text.with_alpha(std::min(alpha, 1.0f));
}

float luminance(Color c) {
    return 0.2126f * channel_luminance(c.r) + 0.7152f * channel_luminance(c.g) +
           0.0722f * channel_luminance(c.b);
}

float contrast(Color a, Color b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Extended extend(const Palette& palette) {
    Extended e;
    e.background = {pair(palette.background, palette),
                    pair(mix(palette.background, palette.text, 0.06f), palette),
                    pair(mix(palette.background, palette.text, 0.16f), palette)};
    e.primary = accent(palette.primary, palette);
    e.success = accent(palette.success, palette);
    e.warning = accent(palette.warning, palette);
    e.danger = accent(palette.danger, palette);
    return e;
}

namespace styles {

ButtonStyle primary_button(const Theme& theme, ButtonStatus status) {
    const Shades& primary = theme.extended.primary;
    // Hovered and pressed, the fill moves away from its label, never toward it: on a dark
    // palette the strong shade lightens toward the text, which would fade a light label.
    const bool light_label = luminance(primary.base.text) > luminance(primary.base.color);
    const bool text_is_lighter =
        luminance(theme.palette.text) > luminance(theme.palette.background);
    const Color away =
        light_label == text_is_lighter ? theme.palette.background : theme.palette.text;
    ButtonStyle style;
    style.border.radius = Radius(4);
    switch (status) {
    case ButtonStatus::Active:
        style.background = primary.base.color;
        style.text = primary.base.text;
        break;
    case ButtonStatus::Hovered:
        style.background = mix(primary.base.color, away, 0.12f);
        style.text = primary.base.text;
        break;
    case ButtonStatus::Pressed:
        style.background = mix(primary.base.color, away, 0.24f);
        style.text = primary.base.text;
        break;
    case ButtonStatus::Disabled: {
        // Faded halfway into the background, so it reads as the same control, only unavailable;
        // opaque, with whichever of the palette's text and background reads best on it, so the
        // label stays legible (a half-transparent label on a half-transparent fill did not).
        const Color fill = mix(primary.base.color, theme.palette.background, 0.5f);
        style.background = fill;
        style.text = contrast(theme.palette.text, fill) >= contrast(theme.palette.background, fill)
                         ? theme.palette.text
                         : theme.palette.background;
        break;
    }
    }
    return style;
}

ButtonStyle text_button(const Theme& theme, ButtonStatus status) {
    ButtonStyle style;
    switch (status) {
    case ButtonStatus::Active:
        style.text = theme.extended.background.base.text;
        break;
    case ButtonStatus::Hovered:
        style.text = theme.palette.primary;
        break;
    case ButtonStatus::Pressed:
        style.text = theme.extended.primary.strong.color;
        break;
    case ButtonStatus::Disabled:
        // Faded, so it reads as unavailable, but still legible on the window's background.
        style.text = faded(theme.extended.background.base.text, theme.palette.background, 0.5f);
        break;
    }
    return style;
}

TextStyle danger_text(const Theme& theme) {
    return {theme.palette.danger};
}

} // namespace styles
} // namespace bv::toolkit
