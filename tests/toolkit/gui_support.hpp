/*
 * Prepares one process-wide Qt application and gives tests a program assembled from replaceable
 * functions. gui_app must be called before any widget or Runtime is made: the first call points
 * HOME and XDG_RUNTIME_DIR into a temporary directory and picks the offscreen platform unless one
 * is already set, then every call returns Runtime::application(). TestProgram records each message
 * in arrival order before handing it to on_update, and counts view() calls, so tests can tell what
 * a batch applied and when it rendered. Two fixed themes, a Tab-press helper and an executor that
 * answers nothing complete the set.
 */
#pragma once
// Shared by the toolkit's GUI tests: the application object in a private HOME, and a program
// whose parts each test plugs in.

#include "support/support.hpp"
#include "toolkit/qt/runtime.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bv::toolkit::test {

inline QApplication& gui_app() {
    static bv::test::TempDir home;
    // The immediately invoked lambda runs once per process, so the environment is set before
    // Runtime::application() is first reached and later calls do no work.
    static bool prepared = [] {
        const auto runtime_dir = home.path() / "runtime";
        std::filesystem::create_directories(runtime_dir);
        // Owner-only permissions, as the XDG base-directory rules ask of a runtime directory.
        std::filesystem::permissions(runtime_dir, std::filesystem::perms::owner_all);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
        // Overwrite flag 0: a QT_QPA_PLATFORM already in the environment wins over offscreen.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return true;
    }();
    (void)prepared;
    return Runtime::application();
}

inline const Theme& light_theme() {
    static const Theme theme =
        Theme::custom("Brambleview Light",
                      Palette{Color::rgb8(0xF8FAFC), Color::rgb8(0x0F172A), Color::rgb8(0x7C3AED),
                              Color::rgb8(0x16A34A), Color::rgb8(0xD97706), Color::rgb8(0xDC2626)});
    return theme;
}

inline const Theme& dark_theme() {
    static const Theme theme =
        Theme::custom("Brambleview Dark",
                      Palette{Color::rgb8(0x0B0B14), Color::rgb8(0xF1F5F9), Color::rgb8(0x8B5CF6),
                              Color::rgb8(0x22C55E), Color::rgb8(0xF59E0B), Color::rgb8(0xF87171)});
    return theme;
}

// A program made of plug-in functions; every message it is given is also recorded.
struct TestProgram : Program {
    // Each default does nothing: no task, an empty view, no subscriptions, so a test only assigns
    // the parts it exercises.
    std::function<Task(const Payload&)> on_update = [](const Payload&) { return Task::none(); };
    std::function<Element()> on_view = [] { return Element(Space{}); };
    std::function<std::vector<Subscription>()> on_subscriptions = [] {
        return std::vector<Subscription>{};
    };
    std::string window_title = "Test";
    Theme window_theme = light_theme();
    std::vector<Payload> received;
    int views = 0;

    // The message is recorded before on_update runs, so count<T>() called from inside on_update or
    // on_subscriptions already includes it.
    Task update(const Payload& message) override {
        received.push_back(message);
        return on_update(message);
    }
    Element view() const override {
        // view() is const in Program, and the counter is the only thing it changes here.
        ++const_cast<TestProgram*>(this)->views;
        return on_view();
    }
    std::string title() const override { return window_title; }
    Theme theme() const override { return window_theme; }
    std::vector<Subscription> subscriptions() const override { return on_subscriptions(); }

    // Counts recorded messages holding a T, using Payload::get<T>() returning null for other
    // types.
    template <class T>
    std::size_t count() const {
        std::size_t n = 0;
        for (const auto& m : received)
            n += m.get<T>() != nullptr;
        return n;
    }
};

// Presses Tab (or Shift+Tab) where the keyboard focus is; returns the name of where it went.
inline std::string tab(bool forward) {
    QWidget* focus = QApplication::focusWidget();
    // With nothing focused no key is sent and the result is an empty string.
    if (!focus) return {};
    QKeyEvent press(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                    forward ? Qt::NoModifier : Qt::ShiftModifier);
    QApplication::sendEvent(focus, &press);
    // Processing events lets the focus change the key press caused take effect before it is read.
    QApplication::processEvents();
    focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : std::string();
}

// Executor for tests that run no commands: every command gets an empty payload back.
inline Payload no_command(const Payload&) {
    return {};
}

} // namespace bv::toolkit::test
