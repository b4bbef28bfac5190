#include "harness/program.hpp"

#include "ui/sign_in.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <cstdlib>

namespace bv::e2e {

QApplication& gui_application() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return toolkit::Runtime::application();
}

ProgramUnderTest::ProgramUnderTest(const std::string& base_url, std::string_view locale) {
    gui_application();
    auto [app, start] = App::boot(locale, api::Api::create(base_url));
    effects_ = std::make_unique<Effects>(app.api);
    program_ = std::make_unique<AppProgram>(std::move(app));
    Effects* effects = effects_.get();
    runtime_ = std::make_unique<toolkit::Runtime>(
        *program_, [effects](const toolkit::Payload& command) { return (*effects)(command); });
    runtime_->start(std::move(start));
}

ProgramUnderTest::~ProgramUnderTest() {
    // The runtime first: it stops the streams and waits for the commands that use the effects.
    runtime_.reset();
    effects_.reset();
    program_.reset();
}

bool ProgramUnderTest::until(const std::function<bool()>& done,
                             std::chrono::milliseconds deadline) {
    return runtime_->process_until(done, deadline);
}

bool ProgramUnderTest::sign_in(std::string_view email, std::string_view password) {
    // Each step waits until the core has taken the input: the button carries its message only
    // once the card holds both texts.
    const auto card = [this] { return app().screen.login(); };
    return runtime_->type(ui::email_input_id, email) &&
           until([&] { return card() && card()->email == email; }) &&
           runtime_->type(ui::password_input_id, password) &&
           until([&] { return card() && card()->password == password; }) &&
           runtime_->click(ui::sign_in_button_id);
}

bool ProgramUnderTest::click_labelled(std::string_view label) {
    for (auto* text : runtime_->window()->findChildren<QLabel*>()) {
        if (!text->isVisible() || text->text() != QString::fromUtf8(label.data(), label.size()))
            continue;
        for (QWidget* w = text->parentWidget(); w; w = w->parentWidget()) {
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                button->click();
                return true;
            }
        }
    }
    return false;
}

} // namespace bv::e2e
