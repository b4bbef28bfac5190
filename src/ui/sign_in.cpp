/*
 * Builds the start screen and the sign-in card from plain values. The card stacks the logo, title,
 * subtitle, e-mail and password inputs, an optional error and the button, in a column 380 wide
 * that is centred in the window. The SignInMessages supplied by the caller are attached as
 * handlers. While busy, the inputs get no handlers, and the button gets `submit` only when the
 * form is ready.
 */
#include "ui/sign_in.hpp"

#include "text/trim.hpp"
#include "ui/logo.hpp"
#include "ui/theme.hpp"

namespace bv::ui {

namespace {

using toolkit::Align;
using toolkit::Element;
using toolkit::Length;

// A child stretched to the card's width with its content centred.
Element centred(Element child) {
    return toolkit::Container{
        .child = std::move(child), .width = Length::fill(), .align_x = Align::Center};
}

// The views in SignInForm are copied into the field's own strings, so the element does not depend
// on the caller's storage.
Element input(std::string_view placeholder, std::string_view value, bool secure, bool busy,
              const std::function<toolkit::Payload(const std::string&)>& on_input,
              const toolkit::Payload& submit) {
    toolkit::TextInput field{
        .placeholder = std::string(placeholder),
        .value = std::string(value),
        .secure = secure,
        .size = 15,
        .padding = 12,
    };
    // A busy card has no handlers at all: the toolkit then shows both inputs disabled.
    if (!busy) {
        field.on_input = on_input;
        field.on_submit = submit;
    }
    return field;
}

} // namespace

Element start_screen(Lang lang) {
    return toolkit::Container{
        .child =
            toolkit::Text{.content = std::string(i18n::t(lang, i18n::Key::Loading)), .size = 15},
        .width = Length::fill(),
        .height = Length::fill(),
        .align_x = Align::Center,
        .align_y = Align::Center,
    };
}

Element sign_in_card(Lang lang, const SignInForm& form, const SignInMessages& messages) {
    using i18n::Key;
    // Every title-like line goes through this helper, so each one is both centred inside its own
    // box and centred by centred().
    auto label = [lang](Key key, float size) {
        // Centred line by line too, for when a language's title wraps.
        return toolkit::Text{
            .content = std::string(i18n::t(lang, key)), .size = size, .align_x = Align::Center};
    };

    std::vector<Element> rows;
    rows.push_back(centred(logo(72)));
    rows.push_back(centred(label(Key::SignInTitle, 22)));
    auto subtitle = label(Key::SignInSubtitle, 14);
    subtitle.style = panel::secondary;
    rows.push_back(centred(std::move(subtitle)));
    rows.push_back(toolkit::Space{.height = Length::fixed(8)});
    // Both inputs send the same submit payload, so Enter in either one asks to sign in.
    rows.push_back(input(i18n::t(lang, Key::Email), form.email, false, form.busy,
                         messages.email_changed, messages.submit)
                       .with_id(email_input_id));
    rows.push_back(input(i18n::t(lang, Key::Password), form.password, true, form.busy,
                         messages.password_changed, messages.submit)
                       .with_id(password_input_id));
    // The error key is translated here; with no error, no row is added and the button moves up.
    if (form.error) {
        auto error = toolkit::Text{.content = std::string(i18n::t(lang, *form.error)), .size = 14};
        error.style = toolkit::styles::danger_text;
        rows.push_back(std::move(error));
    }

    // While busy the button reads "signing in", and it gets no handler because `ready` is false.
    toolkit::Button button{
        .child = toolkit::Container{.child = label(form.busy ? Key::SigningIn : Key::SignIn, 15),
                                    .padding = toolkit::Padding(4, 0),
                                    .width = Length::fill(),
                                    .align_x = Align::Center},
        .padding = 10,
        .width = Length::fill(),
        .style = primary_button,
    };
    // Enter in an input is not held to these rules; the core checks them again on submit.
    const bool ready = !form.busy && !text::trim(form.email).empty() && !form.password.empty();
    if (ready) button.on_press = messages.submit;
    rows.push_back(Element(std::move(button)).with_id(sign_in_button_id));

    Element card = toolkit::Container{
        .child =
            toolkit::Column{.children = std::move(rows), .spacing = 12, .width = Length::fill()},
        .padding = 32,
        .width = Length::fixed(380),
        .style = card_style,
    };
    // The outer container fills the window and centres the card; the padding of 16 keeps the card
    // off the window's edges.
    return toolkit::Container{
        .child = std::move(card),
        .padding = 16,
        .width = Length::fill(),
        .height = Length::fill(),
        .align_x = Align::Center,
        .align_y = Align::Center,
    };
}

} // namespace bv::ui
