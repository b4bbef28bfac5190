#pragma once
// The start screen and the sign-in card, built from plain values so that the card's layout and
// wiring do not depend on how the core stores its screen.

#include "core/fields.hpp"
#include "i18n/i18n.hpp"
#include "toolkit/element.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bv::ui {

// What the card shows.
struct SignInForm {
    std::string_view email{};
    std::string_view password{};
    bool busy = false;
    std::optional<i18n::Key> error{};
};

// The messages the card sends: the whole new text of an input, and the request to sign in.
struct SignInMessages {
    std::function<toolkit::Payload(const std::string&)> email_changed{};
    std::function<toolkit::Payload(const std::string&)> password_changed{};
    toolkit::Payload submit{};
};

// Widget ids of the card's controls, for focus and GUI tests.
using bv::email_input_id;
using bv::password_input_id;
inline constexpr const char* sign_in_button_id = "sign-in";

// The text of `Key::Loading`, centred in the whole window.
toolkit::Element start_screen(Lang lang);

// The sign-in card centred in the window. While busy neither input reacts; the button acts only
// when not busy, the e-mail is not blank and a password is typed (blanks count as a password).
toolkit::Element sign_in_card(Lang lang, const SignInForm& form, const SignInMessages& messages);

} // namespace bv::ui
