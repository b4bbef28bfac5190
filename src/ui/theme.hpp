#pragma once
// The two themes of the window and the program's own style functions. Every style is a pure
// function of the theme (and, for buttons, of the button's status); those that depend on a value
// fixed when the view is built (a flag, a colour) return a style function holding it.

#include "toolkit/style.hpp"

namespace bv::ui {

using toolkit::ButtonStatus;
using toolkit::ButtonStyle;
using toolkit::Color;
using toolkit::ContainerStyle;
using toolkit::ContainerStyleFn;
using toolkit::TextStyle;
using toolkit::Theme;

inline constexpr const char* light_theme_name = "Brambleview Light";
inline constexpr const char* dark_theme_name = "Brambleview Dark";

// The palettes of the two themes, 8-bit sRGB.
toolkit::Palette light_palette();
toolkit::Palette dark_palette();

// "Brambleview Dark" for a dark system appearance, else "Brambleview Light". Built once.
const Theme& theme(bool dark);

// The presence and connection colours: green for online or live, grey otherwise.
inline constexpr Color online_green{0.09f, 0.64f, 0.29f, 1.0f};
inline constexpr Color offline_grey{0.58f, 0.64f, 0.72f, 1.0f};

// Container styles.
ContainerStyle card_style(const Theme& theme);   // the sign-in card
ContainerStyle outlined(const Theme& theme);     // side-panel entries, translations, draft banner
ContainerStyle status_chip(const Theme& theme);  // the chat header's status chip
ContainerStyle unread_badge(const Theme& theme); // a conversation row's unread count
ContainerStyleFn presence_dot(bool online);      // a conversation row's visitor presence
ContainerStyleFn connection_dot(Color colour);   // the sidebar's live-channel state
ContainerStyleFn bubble_style(bool team);        // a message bubble; team = agent's side

// Button styles.
ButtonStyle quiet_button(const Theme& theme, ButtonStatus status);
ButtonStyle primary_button(const Theme& theme, ButtonStatus status);
toolkit::ButtonStyleFn choice_button(bool primary); // filters and header toggles
toolkit::ButtonStyleFn row_button(bool selected);   // a conversation row

namespace panel {
// The muted text of every secondary line in the views.
TextStyle secondary(const Theme& theme);
} // namespace panel

} // namespace bv::ui
