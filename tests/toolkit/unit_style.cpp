// The derived palette and the toolkit's own styles.

#include "toolkit/style.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace bv::toolkit {
namespace {

// Every test below loops over both of these six-colour palettes, so each rule is checked once with
// the light one and once with the dark one.
const Palette light{Color::rgb8(0xF8FAFC), Color::rgb8(0x0F172A), Color::rgb8(0x7C3AED),
                    Color::rgb8(0x16A34A), Color::rgb8(0xD97706), Color::rgb8(0xDC2626)};
const Palette dark{Color::rgb8(0x0B0B14), Color::rgb8(0xF1F5F9), Color::rgb8(0x8B5CF6),
                   Color::rgb8(0x22C55E), Color::rgb8(0xF59E0B), Color::rgb8(0xF87171)};

// This is the sum of the absolute channel differences. Equal colours give 0, and a pure white
// against a pure black gives 3 when channels run from 0 to 1. It serves only to order shades by
// how far they moved from the background.
float distance(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// SCOPED_TRACE takes the name, so a failing expectation reports which palette broke it.
struct PaletteCase {
    const char* name;
    Palette palette;
};

TEST(Extend, BackgroundShadesStepTowardTheTextAndKeepReadableText) {
    for (const auto& c : {PaletteCase{"light", light}, PaletteCase{"dark", dark}}) {
        SCOPED_TRACE(c.name);
        // The base shade passes the palette's background and text through unchanged. Weak and
        // strong keep the palette's text colour, so the distances below describe only how the fill
        // moves.
        const Extended e = extend(c.palette);
        EXPECT_EQ(e.background.base.color, c.palette.background);
        EXPECT_EQ(e.background.base.text, c.palette.text);
        // weak lies between the background and strong; strong between weak and the text.
        const float to_weak = distance(c.palette.background, e.background.weak.color);
        const float to_strong = distance(c.palette.background, e.background.strong.color);
        const float whole = distance(c.palette.background, c.palette.text);
        EXPECT_GT(to_weak, 0.0f);
        EXPECT_GT(to_strong, to_weak);
        // Strong must also stay within half the distance to the text, so the darkest background
        // shade never nears the colour of the words drawn on it.
        EXPECT_LT(to_strong, whole / 2);
        EXPECT_EQ(e.background.weak.text, c.palette.text);
        EXPECT_EQ(e.background.strong.text, c.palette.text);
        EXPECT_EQ(e.primary.base.color, c.palette.primary);
        EXPECT_EQ(e.danger.base.color, c.palette.danger);
        EXPECT_EQ(e.success.base.color, c.palette.success);
        EXPECT_EQ(e.warning.base.color, c.palette.warning);
    }
}

TEST(Extend, AccentTextIsLightOnDeepColoursAndDarkOnBrightOnes) {
    struct Case {
        const char* name;
        Pair pair;
        bool light_text;
    };
    // Each palette is extended once and shared by all the cases below.
    const Extended l = extend(light), d = extend(dark);
    for (const Case& c :
         {Case{"light primary", l.primary.base, true}, Case{"dark primary", d.primary.base, true},
          Case{"light danger", l.danger.base, true}, Case{"dark warning", d.warning.base, false},
          Case{"dark success", d.success.base, false}}) {
        SCOPED_TRACE(c.name);
        // A text colour whose channels sum past 1.5 of a possible 3 counts as light. For example,
        // white sums to 3 and black to 0. Each case states whether its accent is deep enough to
        // need light text.
        const float sum = c.pair.text.r + c.pair.text.g + c.pair.text.b;
        EXPECT_EQ(sum > 1.5f, c.light_text);
    }
}

TEST(PrimaryButton, EveryStatusLooksDifferentAndDisabledIsFadedButReadable) {
    for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        SCOPED_TRACE(name);
        const Theme theme = Theme::custom(name, palette);
        const ButtonStyle disabled = styles::primary_button(theme, ButtonStatus::Disabled);
        ASSERT_TRUE(disabled.background);
        // Disabled is faded by choosing another opaque colour rather than by alpha, so the
        // contrast calls below measure exactly what is drawn.
        EXPECT_EQ(disabled.background->a, 1.0f);
        EXPECT_EQ(disabled.text.a, 1.0f);
        // Between the active fill and the background, and its label legible on it.
        EXPECT_LT(contrast(*disabled.background, palette.background),
                  contrast(palette.primary, palette.background));
        EXPECT_GE(contrast(disabled.text, *disabled.background), 4.5f);
    }
    const Theme theme = Theme::custom("light", light);
    const ButtonStyle active = styles::primary_button(theme, ButtonStatus::Active);
    const ButtonStyle hovered = styles::primary_button(theme, ButtonStatus::Hovered);
    const ButtonStyle pressed = styles::primary_button(theme, ButtonStatus::Pressed);
    const ButtonStyle disabled = styles::primary_button(theme, ButtonStatus::Disabled);
    // The background is optional, and it is compared here directly against a plain colour.
    EXPECT_EQ(active.background, light.primary);
    EXPECT_NE(hovered.background, active.background);
    EXPECT_NE(pressed.background, hovered.background);
    EXPECT_NE(pressed.background, active.background);
    EXPECT_NE(disabled.background, active.background);
    // The active label uses the text that extend chose for the primary accent.
    EXPECT_EQ(active.text, theme.extended.primary.base.text);
}

// Hovered and pressed, the fill may change, but never so that its label reads worse than on
// the resting button: on the dark palette the shade toward the text had faded a light label.
TEST(PrimaryButton, HoveredAndPressedLabelsReadAtLeastAsWellAsTheActiveOne) {
    for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        const Theme theme = Theme::custom(name, palette);
        const ButtonStyle active = styles::primary_button(theme, ButtonStatus::Active);
        ASSERT_TRUE(active.background);
        for (auto status : {ButtonStatus::Hovered, ButtonStatus::Pressed}) {
            SCOPED_TRACE(std::string(name) +
                         (status == ButtonStatus::Hovered ? " hovered" : " pressed"));
            const ButtonStyle s = styles::primary_button(theme, status);
            ASSERT_TRUE(s.background);
            // Each status must still change the fill, even though the next checks forbid any
            // change that lowers contrast.
            EXPECT_NE(s.background, active.background);
            // The toolkit's own label, and the white one the program puts on it.
            EXPECT_GE(contrast(s.text, *s.background), contrast(active.text, *active.background));
            // Labels in the program's own white are checked too, since they do not follow the
            // toolkit's text choice.
            EXPECT_GE(contrast(white, *s.background), contrast(white, *active.background));
        }
    }
}

TEST(Faded, IsAsFaintAsAskedButNeverBelowLegible) {
    struct Case {
        const char* name;
        Color text, background;
        float alpha;
    };
    const Case cases[] = {
        {"light text button", light.text, light.background, 0.5f},
        {"dark text button", dark.text, dark.background, 0.5f},
        {"light placeholder", light.text, light.background, 0.45f},
        {"dark placeholder", dark.text, dark.background, 0.45f},
        {"already legible", dark.text, dark.background, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // faded may raise the alpha it was asked for until the blended text reaches
        // legible_contrast, but it never lowers it.
        const Color got = faded(c.text, c.background, c.alpha);
        // Only the alpha may differ, so the hue of the text is kept.
        EXPECT_EQ(got.with_alpha(1), c.text.with_alpha(1));
        EXPECT_GE(got.a, c.alpha);
        EXPECT_LE(got.a, 1.0f);
        // mix(background, text, a) stands for the text drawn at opacity a over the background.
        EXPECT_GE(contrast(mix(c.background, c.text, got.a), c.background), legible_contrast);
        // No more opaque than legibility needs: a step fainter would not read.
        if (got.a > c.alpha + 0.005f) {
            EXPECT_LT(contrast(mix(c.background, c.text, got.a - 0.02f), c.background),
                      legible_contrast);
        }
    }
}

TEST(TextButton, HasNoBackgroundInAnyStatus) {
    const Theme theme = Theme::custom("dark", dark);
    for (auto status : {ButtonStatus::Active, ButtonStatus::Hovered, ButtonStatus::Pressed,
                        ButtonStatus::Disabled}) {
        // The status is cast to int because the enum has no printer for the trace.
        SCOPED_TRACE(static_cast<int>(status));
        const ButtonStyle s = styles::text_button(theme, status);
        // An empty optional background means the button draws no fill, so its label sits on the
        // window's background.
        EXPECT_FALSE(s.background);
        EXPECT_EQ(s.border.width, 0.0f);
    }
    EXPECT_EQ(styles::text_button(theme, ButtonStatus::Active).text, dark.text);
    // Unlike the primary button, the text button fades its disabled label through alpha.
    EXPECT_LT(styles::text_button(theme, ButtonStatus::Disabled).text.a, 1.0f);
    // Disabled, its label is fainter than when it acts, yet legible on the window's background.
    for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        SCOPED_TRACE(name);
        const Color label =
            styles::text_button(Theme::custom(name, palette), ButtonStatus::Disabled).text;
        // drawn is the contrast of the blended label, the colour a viewer actually sees.
        const float drawn = contrast(mix(palette.background, label, label.a), palette.background);
        EXPECT_GE(drawn, legible_contrast);
        // The faded label must read worse than full text, which proves that it was really faded.
        EXPECT_LT(drawn, contrast(palette.text, palette.background));
    }
}

TEST(DangerText, IsThePaletteDanger) {
    // Danger text uses the palette's danger colour unchanged in both themes.
    EXPECT_EQ(styles::danger_text(Theme::custom("light", light)).color, light.danger);
    EXPECT_EQ(styles::danger_text(Theme::custom("dark", dark)).color, dark.danger);
}

} // namespace
} // namespace bv::toolkit
