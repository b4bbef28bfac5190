/*
 * Wraps the core program in a Recording that notes each applied message and forwards everything
 * else. It then builds the effect runner and the toolkit runtime over that wrapper. The
 * constructor builds the API client, effects, core, recording and runtime in order of dependency,
 * and the destructor removes the runtime first. The test helpers act on real widgets: sign_in
 * types into fields by id and waits for the core to hold each text, and click_labelled reaches a
 * button through its visible label.
 */
#include "harness/program.hpp"

#include "ui/sign_in.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <cstdlib>
#include <iostream>

namespace bv::e2e {

class ProgramUnderTest::Recording final : public toolkit::Program {
public:
    Recording(AppProgram& program, bool keep) : program_(program), keep_(keep) {}
    // Messages come either bare or inside a SessionAnswer, and both are recorded as the Message
    // the core applies. Recording happens before forwarding, so applied() follows update order.
    // Other payload types are forwarded without being recorded.
    toolkit::Task update(const toolkit::Payload& message) override {
        if (keep_) {
            if (const auto* m = message.get<Message>()) applied_.push_back(*m);
            if (const auto* a = message.get<SessionAnswer>()) applied_.push_back(a->message);
        }
        return program_.update(message);
    }
    toolkit::Element view() const override { return program_.view(); }
    std::string title() const override { return program_.title(); }
    toolkit::Theme theme() const override { return program_.theme(); }
    std::vector<toolkit::Subscription> subscriptions() const override {
        return program_.subscriptions();
    }
    const std::vector<Message>& applied() const { return applied_; }

private:
    AppProgram& program_;
    // False for Applied::NotKept, so a long run keeps no growing vector.
    bool keep_;
    std::vector<Message> applied_; // main thread only, like the update loop
};

QApplication& gui_application() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return toolkit::Runtime::application();
}

ProgramUnderTest::ProgramUnderTest(const std::string& base_url, std::string_view locale,
                                   Applied applied, api::Timeouts timeouts) {
    // Makes sure the application object exists before any widget or runtime is created.
    gui_application();
    // boot returns the core and its start-up tasks. The tasks are held until the runtime exists
    // and are then handed to start.
    auto [app, start] = App::boot(locale, api::Api::create(base_url, timeouts));
    effects_ = std::make_unique<Effects>(app.api);
    program_ = std::make_unique<AppProgram>(std::move(app));
    // Holds a reference to *program_, so program_ must outlive recording_.
    recording_ = std::make_unique<Recording>(*program_, applied == Applied::Kept);
    runtime_ = std::make_unique<toolkit::Runtime>(*recording_, effects_->executor());
    runtime_->start(std::move(start));
}

ProgramUnderTest::~ProgramUnderTest() {
    // The runtime first: it stops the streams and waits for the commands that use the effects.
    runtime_.reset();
    // Then the effects, then the Recording that refers to the program, and the program itself
    // last.
    effects_.reset();
    recording_.reset();
    program_.reset();
}

void ProgramUnderTest::post(Message message) {
    runtime_->post(toolkit::Payload(std::move(message)));
}

const std::vector<Message>& ProgramUnderTest::applied() const {
    return recording_->applied();
}

bool ProgramUnderTest::until(const std::function<bool()>& done,
                             std::chrono::milliseconds deadline) {
    // False when the deadline passes before done holds.
    return runtime_->process_until(done, deadline);
}

bool ProgramUnderTest::sign_in(std::string_view email, std::string_view password) {
    // Each step waits until the core has taken the input: the button carries its message only
    // once the card holds both texts.
    const auto card = [this] { return app().screen.login(); };
    // A failure names its step, with what the window was showing then.
    const auto failed = [this](const char* step) {
        // Written to stderr so that a failed test shows which step stopped it.
        std::cerr << "sign-in: " << step << " (on the card: " << on_sign_in()
                  << ", on the inbox: " << on_inbox() << ")\n";
        return false;
    };
    if (!runtime_->type(ui::email_input_id, email)) return failed("no e-mail field to type into");
    // Typing reaches the core as messages, so the card's field lags the widget. card() is checked
    // for null because the screen may have changed.
    if (!until([&] { return card() && card()->email == email; }))
        return failed("the card never held the e-mail address");
    if (!runtime_->type(ui::password_input_id, password))
        return failed("no password field to type into");
    if (!until([&] { return card() && card()->password == password; }))
        return failed("the card never held the password");
    // True only means the button was clicked; whether the login succeeds is left to the caller.
    if (!runtime_->click(ui::sign_in_button_id)) return failed("no sign-in button shown");
    return true;
}

bool ProgramUnderTest::click_labelled(std::string_view label) {
    for (auto* text : runtime_->window()->findChildren<QLabel*>()) {
        // Hidden labels are skipped, and the text must match exactly after UTF-8 conversion.
        if (!text->isVisible() || text->text() != QString::fromUtf8(label.data(), label.size()))
            continue;
        // Walks up from the label to its nearest ancestor that is a button, because the label sits
        // inside the button's widget tree.
        for (QWidget* w = text->parentWidget(); w; w = w->parentWidget()) {
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                button->click();
                return true;
            }
        }
    }
    // Also reached when a matching label has no button among its ancestors.
    return false;
}

} // namespace bv::e2e
