#include "ui/views.hpp"

#include "main/message.hpp"
#include "main/state.hpp"

namespace bv::ui {

toolkit::Element sign_in(Lang lang, const Login& login) {
    const SignInMessages messages{
        .email_changed = [](const std::string& text) -> toolkit::Payload {
            return Message{Message::EmailChanged{text}};
        },
        .password_changed = [](const std::string& text) -> toolkit::Payload {
            return Message{Message::PasswordChanged{text}};
        },
        .submit = Message{Message::SubmitSignIn{}},
    };
    return sign_in_card(lang,
                        {.email = login.email,
                         .password = login.password,
                         .busy = login.busy,
                         .error = login.error},
                        messages);
}

} // namespace bv::ui
