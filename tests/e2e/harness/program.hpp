#pragma once
// The whole program in-process, as a GUI end-to-end test drives it: the core booted on a given
// service, its effect runner, and the toolkit's runtime with the real renderer (offscreen unless
// the environment names another platform). The keychain and the session bus are the ones of the
// test's environment (tests/session_store/keychain_env.sh).

#include "main/effects.hpp"
#include "main/program.hpp"
#include "toolkit/qt/runtime.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QApplication;

namespace bv::e2e {

// The process's application object, on the offscreen platform unless QT_QPA_PLATFORM is set.
QApplication& gui_application();

// Runs `f` on a thread of its own and waits for its result: the keychain is reached only from
// worker threads, never from the window's.
template <class F>
auto off_main_thread(F f) {
    return std::async(std::launch::async, std::move(f)).get();
}

class ProgramUnderTest {
public:
    // Whether the messages the core applies are kept for `applied` (a measurement of memory
    // keeps none: thousands of answers would count as the program's).
    enum class Applied { Kept, NotKept };

    // Boots the core on `base_url` for the system locale `locale`, opens the window and starts
    // the start-up tasks (the session restore among them). The client's time-outs are the
    // product's unless a test shortens them.
    explicit ProgramUnderTest(const std::string& base_url, std::string_view locale = "en_US",
                              Applied applied = Applied::Kept, api::Timeouts timeouts = {});
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    toolkit::Runtime& runtime() { return *runtime_; }
    const App& app() const { return program_->app(); }

    // Processes events until `done` holds or the deadline passes.
    bool until(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(30));

    bool on_sign_in() const { return app().screen.login() != nullptr; }
    bool on_inbox() const { return app().screen.workspace() != nullptr; }

    // Types the e-mail address and the password into the sign-in card and presses its button.
    // False when a widget is missing.
    bool sign_in(std::string_view email, std::string_view password);

    // Clicks the button whose label reads `label` exactly; false when none is shown.
    bool click_labelled(std::string_view label);

    // Hands a message to the update loop, as a control or a finished task would.
    void post(Message message);

    // The messages the core has applied so far, oldest first (none when not kept).
    const std::vector<Message>& applied() const;
    // Whether the core has applied a message of type M for which `matches` holds.
    template <class M>
    bool was_applied(const std::function<bool(const M&)>& matches = {}) const {
        for (const auto& m : applied())
            if (const auto* v = m.get<M>(); v && (!matches || matches(*v))) return true;
        return false;
    }

private:
    class Recording; // the program as the runtime sees it: every applied message noted

    std::unique_ptr<AppProgram> program_;
    std::unique_ptr<Recording> recording_;
    std::unique_ptr<Effects> effects_;
    std::unique_ptr<toolkit::Runtime> runtime_;
};

} // namespace bv::e2e
