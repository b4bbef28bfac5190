// The two themes and the style functions the views attach.

#include "ui/theme.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::ui {
namespace {

using toolkit::Border;
using toolkit::Radius;
using toolkit::transparent;
using toolkit::white;

// All four button statuses, used by the loops that check a style in every status.
constexpr ButtonStatus all_statuses[] = {ButtonStatus::Active, ButtonStatus::Hovered,
                                         ButtonStatus::Pressed, ButtonStatus::Disabled};

// Gives a readable name for SCOPED_TRACE; "?" is returned for a value outside the four cases of
// the switch.
std::string name_of(ButtonStatus status) {
    switch (status) {
    case ButtonStatus::Active:
        return "active";
    case ButtonStatus::Hovered:
        return "hovered";
    case ButtonStatus::Pressed:
        return "pressed";
    case ButtonStatus::Disabled:
        return "disabled";
    }
    return "?";
}

// Runs `check` once per theme, with the theme's name in failure messages.
template <class F>
void for_both_themes(F check) {
    // The light theme runs first, then the dark one; the theme's name tags any failure.
    for (bool dark : {false, true}) {
        const Theme& t = theme(dark);
        SCOPED_TRACE(t.name);
        check(t);
    }
}

// A border that draws nothing (transparent, width 0) but still rounds the corners with the given
// radius.
Border none_with(Radius radius) {
    return Border{transparent, 0, radius};
}

// Each theme carries its name, its palette and the extended palette that toolkit::extend derives
// from it. The expected channels are 8-bit values divided by 255, with full alpha.
TEST(Themes, AreBuiltFromTheirPalettes) {
    struct Case {
        bool dark;
        const char* name;
        toolkit::Palette palette;
        Color background;
        Color primary;
    };
    const Case cases[] = {
        {false,
         "Brambleview Light",
         light_palette(),
         {248 / 255.f, 250 / 255.f, 252 / 255.f, 1},
         {124 / 255.f, 58 / 255.f, 237 / 255.f, 1}},
        {true,
         "Brambleview Dark",
         dark_palette(),
         {11 / 255.f, 11 / 255.f, 20 / 255.f, 1},
         {139 / 255.f, 92 / 255.f, 246 / 255.f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme& t = theme(c.dark);
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.palette, c.palette);
        EXPECT_EQ(t.palette.background, c.background);
        EXPECT_EQ(t.palette.primary, c.primary);
        EXPECT_EQ(t.extended, toolkit::extend(c.palette));
    }
    // The remaining palette entries are given as packed 8-bit values read through Color::rgb8.
    EXPECT_EQ(light_palette().danger, Color::rgb8(0xDC2626));
    EXPECT_EQ(dark_palette().text, Color::rgb8(0xF1F5F9));
    EXPECT_EQ(dark_palette().warning, Color::rgb8(0xF59E0B));
    EXPECT_EQ(light_palette().success, Color::rgb8(0x16A34A));
}

// The card has the base shade as background and a strong 1-wide border with radius 20; outlined
// has only the border, with radius 12. The chip's text is the palette text at alpha 0.66, with
// radius 10. Dots and the team bubble have no visible border. Radius lists run top-left,
// top-right, bottom-right, bottom-left, as the corner test below confirms.
TEST(ContainerStyles, FollowTheirTables) {
    for_both_themes([](const Theme& t) {
        const auto& shades = t.extended.background;
        const Border strong{shades.strong.color, 1, {}};
        struct Case {
            const char* name;
            ContainerStyle got;
            ContainerStyle want;
        };
        const Case cases[] = {
            {"card", card_style(t), {std::nullopt, shades.base.color, {strong.color, 1, 20}}},
            {"outlined", outlined(t), {std::nullopt, std::nullopt, {strong.color, 1, 12}}},
            {"status chip",
             status_chip(t),
             {t.palette.text.with_alpha(0.66f), std::nullopt, {strong.color, 1, 10}}},
            {"presence online", presence_dot(true)(t), {std::nullopt, online_green, none_with(4)}},
            {"presence offline",
             presence_dot(false)(t),
             {std::nullopt, offline_grey, none_with(4)}},
            {"connection dot",
             connection_dot(Color{0.1f, 0.2f, 0.3f, 1})(t),
             {std::nullopt, Color{0.1f, 0.2f, 0.3f, 1}, none_with(4)}},
            {"team bubble",
             bubble_style(true)(t),
             {white, t.palette.primary, none_with({18, 18, 6, 18})}},
            {"visitor bubble",
             bubble_style(false)(t),
             {shades.weak.text, shades.weak.color, {strong.color, 1, {18, 18, 18, 6}}}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.got, c.want);
        }
    });
    // The two presence colours are fixed and do not depend on the theme.
    EXPECT_EQ(online_green, (Color{0.09f, 0.64f, 0.29f, 1}));
    EXPECT_EQ(offline_grey, (Color{0.58f, 0.64f, 0.72f, 1}));
}

// The badge background keeps white text at contrast 4.5 or more. It stays within contrast 1.25 of
// the primary, so it is darkened only slightly. It has no text colour, and its border is invisible
// with radius 10.
TEST(ContainerStyles, TheUnreadBadgeIsThePrimaryDarkenedOnlyAsFarAsItsWhiteCountNeeds) {
    for_both_themes([](const Theme& t) {
        const ContainerStyle badge = unread_badge(t);
        EXPECT_EQ(badge.text, std::nullopt);
        EXPECT_EQ(badge.border, none_with(10));
        ASSERT_TRUE(badge.background);
        EXPECT_GE(toolkit::contrast(white, *badge.background), 4.5f);
        EXPECT_LT(toolkit::contrast(*badge.background, t.palette.primary), 1.25f);
        // Where white already reads on the primary, it is the primary itself.
        if (toolkit::contrast(white, t.palette.primary) >= 4.5f) {
            EXPECT_EQ(badge.background, t.palette.primary);
        }
    });
}

// The sharp 6 corner sits bottom-right on team bubbles and bottom-left on visitor bubbles; the
// other bottom corner keeps 18.
TEST(ContainerStyles, BubblesPointTheirSharpCornerAtTheSender) {
    for_both_themes([](const Theme& t) {
        const Radius team = bubble_style(true)(t).border.radius;
        const Radius visitor = bubble_style(false)(t).border.radius;
        EXPECT_EQ(team.bottom_right, 6);
        EXPECT_EQ(team.bottom_left, 18);
        EXPECT_EQ(visitor.bottom_left, 6);
        EXPECT_EQ(visitor.bottom_right, 18);
    });
}

TEST(ContainerStyles, DotsAreFullCirclesOnAnEightPixelSquare) {
    for_both_themes([](const Theme& t) {
        for (const auto& style :
             {presence_dot(true)(t), presence_dot(false)(t), connection_dot(online_green)(t)}) {
            // A radius of 4 on an 8-wide square rounds it into a full circle, and width 0 leaves
            // no ring.
            EXPECT_EQ(style.border.radius, Radius(4));
            EXPECT_EQ(style.border.width, 0);
        }
    });
}

// Hovered and Pressed use the strong shade and every other status the weak shade. Text and shape
// are the same in all statuses.
TEST(ButtonStyles, QuietButtonLightsUpOnlyUnderThePointer) {
    for_both_themes([](const Theme& t) {
        const auto& shades = t.extended.background;
        for (auto status : all_statuses) {
            SCOPED_TRACE(name_of(status));
            const bool lit = status == ButtonStatus::Hovered || status == ButtonStatus::Pressed;
            EXPECT_EQ(quiet_button(t, status),
                      (ButtonStyle{lit ? shades.strong.color : shades.weak.color, t.palette.text,
                                   none_with(12)}));
        }
        // Disabled is drawn exactly like Active, so a disabled quiet button does not look
        // different.
        EXPECT_EQ(quiet_button(t, ButtonStatus::Disabled), quiet_button(t, ButtonStatus::Active));
    });
}

// The background always comes from the toolkit's primary button. The text is white in every status
// but Disabled, which keeps the toolkit's colour. The shape is an invisible border with radius 12.
TEST(ButtonStyles, PrimaryButtonKeepsToolkitColoursWithItsOwnShape) {
    for_both_themes([](const Theme& t) {
        for (auto status : all_statuses) {
            SCOPED_TRACE(name_of(status));
            const auto base = toolkit::styles::primary_button(t, status);
            const auto got = primary_button(t, status);
            EXPECT_EQ(got.background, base.background);
            EXPECT_EQ(got.text, status == ButtonStatus::Disabled ? base.text : white);
            EXPECT_EQ(got.border, none_with(12));
        }
        // A disabled button must look different from one that acts.
        EXPECT_NE(primary_button(t, ButtonStatus::Disabled),
                  primary_button(t, ButtonStatus::Active));
    });
}

// The resting fill is the palette's primary as given; the hovered and pressed fills are derived
// and keep the white label legible.
TEST(ButtonStyles, PrimaryButtonKeepsItsWhiteLabelLegibleUnderThePointer) {
    for_both_themes([](const Theme& t) {
        // Only Hovered and Pressed are checked, since the resting fill is the palette's own
        // primary.
        for (auto status : {ButtonStatus::Hovered, ButtonStatus::Pressed}) {
            SCOPED_TRACE(name_of(status));
            const auto style = primary_button(t, status);
            ASSERT_TRUE(style.background);
            EXPECT_GE(toolkit::contrast(style.text, *style.background), 4.5f);
        }
    });
}

// choice_button(true) must match primary_button and choice_button(false) must match quiet_button
// in every status.
TEST(ButtonStyles, ChoiceButtonIsPrimaryWhenSetElseQuiet) {
    for_both_themes([](const Theme& t) {
        for (auto status : all_statuses) {
            SCOPED_TRACE(name_of(status));
            EXPECT_EQ(choice_button(true)(t, status), primary_button(t, status));
            EXPECT_EQ(choice_button(false)(t, status), quiet_button(t, status));
        }
    });
}

// A selected row is tinted with the primary at alpha 0.14 in every status. An unselected row gets
// the weak shade only when hovered, and no fill when pressed. Text and shape stay the same
// throughout.
TEST(ButtonStyles, RowButtonTintsTheSelectedRowAndHoveredOthers) {
    for_both_themes([](const Theme& t) {
        const Color tint = t.palette.primary.with_alpha(0.14f);
        const Color weak = t.extended.background.weak.color;
        struct Case {
            bool selected;
            ButtonStatus status;
            std::optional<Color> background;
        };
        const Case cases[] = {
            {true, ButtonStatus::Active, tint},
            {true, ButtonStatus::Hovered, tint},
            {true, ButtonStatus::Pressed, tint},
            {true, ButtonStatus::Disabled, tint},
            {false, ButtonStatus::Active, std::nullopt},
            {false, ButtonStatus::Hovered, weak},
            {false, ButtonStatus::Pressed, std::nullopt},
            {false, ButtonStatus::Disabled, std::nullopt},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.selected ? "selected " : "unselected ") + name_of(c.status));
            EXPECT_EQ(row_button(c.selected)(t, c.status),
                      (ButtonStyle{c.background, t.extended.background.base.text, none_with(12)}));
        }
    });
}

// The secondary text keeps the palette text's red, green and blue and sets the alpha to 0.66.
TEST(TextStyles, SecondaryIsThePaletteTextMuted) {
    for_both_themes([](const Theme& t) {
        const auto style = panel::secondary(t);
        ASSERT_TRUE(style.color);
        EXPECT_EQ(*style.color,
                  (Color{t.palette.text.r, t.palette.text.g, t.palette.text.b, 0.66f}));
    });
}

} // namespace
} // namespace bv::ui
