// The start screen and the sign-in card: layout, texts and which controls carry a message.

#include "ui/sign_in.hpp"
#include "ui/theme.hpp"

#include "tree.hpp"

#include <gtest/gtest.h>

namespace bv::ui {
namespace {

using i18n::Key;
using test::as;
using test::find_id;
using toolkit::Element;
using toolkit::Payload;

// Stand-in messages: tagged texts, so a test can tell which handler produced what.
struct Tagged {
    std::string tag;
    std::string text;
    // The defaulted equality lets EXPECT_EQ compare Payloads holding Tagged by both the tag and
    // the text.
    friend bool operator==(const Tagged&, const Tagged&) = default;
};

// Each input handler echoes the typed string under its own tag. Submit is one fixed payload with
// empty text, so every control that submits compares equal to it.
SignInMessages messages() {
    return {
        .email_changed =
            [](const std::string& s) {
                return Payload(Tagged{"email", s});
            },
        .password_changed =
            [](const std::string& s) {
                return Payload(Tagged{"password", s});
            },
        .submit = Payload(Tagged{"submit", ""}),
    };
}

// The column inside the card: logo, title, subtitle, space, e-mail, password, [error], button.
const toolkit::Column& card_column(const Element& screen) {
    // The screen nests an outer container, then the card container, then the column, and each
    // level is read as that type.
    const auto& outer = as<toolkit::Container>(screen);
    const auto& card = as<toolkit::Container>(*outer.child);
    return as<toolkit::Column>(*card.child);
}

// For both languages, the start screen is one full-window container, centred both ways, holding
// the Loading text of that language at size 15.
TEST(StartScreen, CentresLoadingInTheWholeWindow) {
    for (auto lang : {Lang::English, Lang::Turkish}) {
        const auto screen = start_screen(lang);
        const auto& box = as<toolkit::Container>(screen);
        EXPECT_EQ(box.width, toolkit::Length::fill());
        EXPECT_EQ(box.height, toolkit::Length::fill());
        EXPECT_EQ(box.align_x, toolkit::Align::Center);
        EXPECT_EQ(box.align_y, toolkit::Align::Center);
        const auto& text = as<toolkit::Text>(*box.child);
        EXPECT_EQ(text.content, i18n::t(lang, Key::Loading));
        EXPECT_EQ(text.size, 15);
    }
}

// While busy, the inputs lose both handlers and the button cannot be pressed. Otherwise the inputs
// are wired, and the button can be pressed only when the e-mail has something besides blanks and
// the password is not empty. Blanks include a no-break space, and surrounding blanks are allowed.
// A single-space password counts as filled in.
TEST(SignInCard, WiresControlsByState) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        bool busy;
        bool inputs_wired;
        bool button_pressable;
    };
    const Case cases[] = {
        {"filled in", "agent@example.com", "secret", false, true, true},
        {"busy", "agent@example.com", "secret", true, false, false},
        {"blank e-mail", "   ", "secret", false, true, false},
        {"empty e-mail", "", "secret", false, true, false},
        {"e-mail of a no-break space", "\u00A0", "secret", false, true, false},
        {"e-mail with blanks around it", "  agent@example.com ", "secret", false, true, true},
        {"empty password", "agent@example.com", "", false, true, false},
        {"one-blank password", "agent@example.com", " ", false, true, true},
        {"busy and empty", "", "", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto screen = sign_in_card(
            Lang::English, {.email = c.email, .password = c.password, .busy = c.busy}, messages());
        const auto* email = find_id(screen, email_input_id);
        const auto* password = find_id(screen, password_input_id);
        const auto* button = find_id(screen, sign_in_button_id);
        ASSERT_TRUE(email && password && button);
        const auto& email_input = as<toolkit::TextInput>(*email);
        const auto& password_input = as<toolkit::TextInput>(*password);

        // on_input is a callable, so the bool cast tests whether it is set; on_submit is optional,
        // so has_value is checked instead.
        EXPECT_EQ(static_cast<bool>(email_input.on_input), c.inputs_wired);
        EXPECT_EQ(static_cast<bool>(password_input.on_input), c.inputs_wired);
        EXPECT_EQ(email_input.on_submit.has_value(), c.inputs_wired);
        EXPECT_EQ(password_input.on_submit.has_value(), c.inputs_wired);
        if (c.inputs_wired) {
            EXPECT_EQ(email_input.on_input("a@b"), Payload(Tagged{"email", "a@b"}));
            EXPECT_EQ(password_input.on_input("pw "), Payload(Tagged{"password", "pw "}));
            EXPECT_EQ(*email_input.on_submit, Payload(Tagged{"submit", ""}));
            EXPECT_EQ(*password_input.on_submit, Payload(Tagged{"submit", ""}));
        }
        const auto& press = as<toolkit::Button>(*button).on_press;
        EXPECT_EQ(press.has_value(), c.button_pressable);
        // The payload is checked only when the button can be pressed, and it must be the same
        // submit that the inputs send.
        if (press) {
            EXPECT_EQ(*press, Payload(Tagged{"submit", ""}));
        }

        // The inputs show the state exactly as stored, blanks included.
        EXPECT_EQ(email_input.value, c.email);
        EXPECT_EQ(password_input.value, c.password);
    }
}

// E-mail "a" with an empty password leaves the button disabled, but its label still follows the
// language and busy state. With no error line the column has seven rows: index 1 is the title, 2
// the subtitle, 4 the e-mail, 5 the password and 6 the button.
TEST(SignInCard, ShowsTheTextsOfTheLanguage) {
    struct Case {
        Lang lang;
        bool busy;
        const char* button;
    };
    const Case cases[] = {
        {Lang::English, false, "Sign in"},
        {Lang::English, true, "Signing in…"},
        {Lang::Turkish, false, "Giriş yap"},
        {Lang::Turkish, true, "Giriş yapılıyor…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const auto screen = sign_in_card(c.lang, {.email = "a", .busy = c.busy}, messages());
        const auto& rows = card_column(screen).children;
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_EQ(test::texts(rows[1]),
                  std::vector<std::string>{std::string(i18n::t(c.lang, Key::SignInTitle))});
        EXPECT_EQ(test::texts(rows[2]),
                  std::vector<std::string>{std::string(i18n::t(c.lang, Key::SignInSubtitle))});
        EXPECT_EQ(as<toolkit::TextInput>(rows[4]).placeholder, i18n::t(c.lang, Key::Email));
        EXPECT_EQ(as<toolkit::TextInput>(rows[5]).placeholder, i18n::t(c.lang, Key::Password));
        EXPECT_EQ(test::texts(rows[6]), std::vector<std::string>{c.button});
    }
}

TEST(SignInCard, LaysOutTheCardAsDesigned) {
    // The empty state has no error, so the column has seven rows.
    const auto screen = sign_in_card(Lang::English, {}, messages());
    const auto& outer = as<toolkit::Container>(screen);
    // The outer container fills the window with padding 16 and centres the card; the card is a
    // fixed 380 wide with padding 32.
    EXPECT_EQ(outer.padding, toolkit::Padding(16));
    EXPECT_EQ(outer.width, toolkit::Length::fill());
    EXPECT_EQ(outer.height, toolkit::Length::fill());
    EXPECT_EQ(outer.align_x, toolkit::Align::Center);
    EXPECT_EQ(outer.align_y, toolkit::Align::Center);

    const auto& card = as<toolkit::Container>(*outer.child);
    EXPECT_EQ(card.width, toolkit::Length::fixed(380));
    EXPECT_EQ(card.padding, toolkit::Padding(32));
    ASSERT_TRUE(card.style);
    // The card style is compared with card_style in both the light and the dark theme.
    for (bool dark : {false, true})
        EXPECT_EQ(card.style(theme(dark)), card_style(theme(dark)));

    const auto& column = card_column(screen);
    EXPECT_EQ(column.spacing, 12);
    const auto& rows = column.children;
    ASSERT_EQ(rows.size(), 7u);

    // Logo, title and subtitle each centred in a full-width container.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& box = as<toolkit::Container>(rows[i]);
        EXPECT_EQ(box.width, toolkit::Length::fill());
        EXPECT_EQ(box.align_x, toolkit::Align::Center);
    }
    const auto& image = as<toolkit::Image>(*as<toolkit::Container>(rows[0]).child);
    EXPECT_EQ(image.width, toolkit::Length::fixed(72));
    EXPECT_EQ(as<toolkit::Text>(*as<toolkit::Container>(rows[1]).child).size, 22);
    const auto& subtitle = as<toolkit::Text>(*as<toolkit::Container>(rows[2]).child);
    EXPECT_EQ(subtitle.size, 14);
    ASSERT_TRUE(subtitle.style);
    EXPECT_EQ(subtitle.style(theme(true)), panel::secondary(theme(true)));

    EXPECT_EQ(as<toolkit::Space>(rows[3]).height, toolkit::Length::fixed(8));

    // Both inputs share size 15 and padding 12; only index 5, the password, is secure.
    for (std::size_t i : {4u, 5u}) {
        SCOPED_TRACE(i);
        const auto& input = as<toolkit::TextInput>(rows[i]);
        EXPECT_EQ(input.size, 15);
        EXPECT_EQ(input.padding, toolkit::Padding(12));
        EXPECT_EQ(input.secure, i == 5);
    }

    EXPECT_EQ(rows[6].id, sign_in_button_id);
    const auto& button = as<toolkit::Button>(rows[6]);
    EXPECT_EQ(button.width, toolkit::Length::fill());
    EXPECT_EQ(button.padding, toolkit::Padding(10));
    ASSERT_TRUE(button.style);
    // The button style must equal primary_button both when pressable and when disabled.
    for (auto status : {ButtonStatus::Active, ButtonStatus::Disabled})
        EXPECT_EQ(button.style(theme(false), status), primary_button(theme(false), status));
    const auto& label_box = as<toolkit::Container>(*button.child);
    EXPECT_EQ(label_box.width, toolkit::Length::fill());
    EXPECT_EQ(label_box.align_x, toolkit::Align::Center);
    EXPECT_EQ(label_box.padding, toolkit::Padding(4, 0));
    EXPECT_EQ(as<toolkit::Text>(*label_box.child).size, 15);
}

// The error row is inserted at index 6, which moves the button from 6 to 7 and brings the column
// to eight rows. The Unreachable key shows its English text at size 14 in the danger style of both
// themes.
TEST(SignInCard, PutsTheErrorLineBetweenPasswordAndButton) {
    const auto without = sign_in_card(Lang::English, {.email = "a", .password = "b"}, messages());
    const auto& plain = card_column(without).children;
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain[5].id, password_input_id);
    EXPECT_EQ(plain[6].id, sign_in_button_id) << "the button follows the password directly";

    const auto with = sign_in_card(
        Lang::English, {.email = "a", .password = "", .error = Key::Unreachable}, messages());
    const auto& rows = card_column(with).children;
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[5].id, password_input_id);
    const auto& error = as<toolkit::Text>(rows[6]);
    EXPECT_EQ(error.content, "Can't reach the server. Check your internet connection.");
    EXPECT_EQ(error.size, 14);
    ASSERT_TRUE(error.style);
    for (bool dark : {false, true})
        EXPECT_EQ(error.style(theme(dark)), toolkit::styles::danger_text(theme(dark)));
    EXPECT_EQ(rows[7].id, sign_in_button_id);
}

} // namespace
} // namespace bv::ui
