#pragma once
// The runtime that drives a Program in a Qt window, usable in-process by GUI and end-to-end
// tests. `toolkit::run` is this class plus an application object and the event loop; tests make
// the application object themselves and drive the window through the helpers below.
//
// A GUI test, with QT_QPA_PLATFORM=offscreen and a temporary HOME and XDG_RUNTIME_DIR:
//
//     auto& app = toolkit::Runtime::application();   // one QApplication per process
//     MyProgram program;
//     toolkit::Runtime runtime(program, executor);   // executor runs Task::perform commands
//     runtime.start(start_task);                     // first view, subscriptions, window shown
//     runtime.type("composer", "Hello");             // widgets are found by Element::id
//     runtime.press_key("composer", Qt::Key_Return);
//     ASSERT_TRUE(runtime.process_until([&] { return program.sent; }));
//     runtime.screenshot(BV_SCREENSHOT_DIR "/inbox-light.png");
//
// Every member must be called on the thread that made the application object. Messages that
// widgets, streams and commands produce are applied only while events are processed
// (`process_until`, `process_events` or a running event loop).

#include "toolkit/program.hpp"

#include <QString>
#include <QWidget>
#include <Qt>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

class QApplication;

namespace bv::toolkit {

class Runtime {
public:
    // The process's application object, made on first use (with the style the runtime draws
    // with). `toolkit::run` makes its own; tests call this before making a Runtime.
    static QApplication& application();

    // The program and executor must outlive the runtime. No window is shown before `start`.
    Runtime(Program& program, Executor executor, WindowSettings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Renders the first view, starts the subscriptions, shows the window and then runs `task`.
    void start(Task task);

    // Queues a message as if a widget or stream had produced it. Thread-safe.
    void post(Payload message);

    // The top-level window.
    QWidget* window() const;
    // The widget of the element whose `id` is `id` (its objectName), or null.
    QWidget* find(std::string_view id) const;
    template <class W>
    W* find_as(std::string_view id) const {
        return qobject_cast<W*>(find(id));
    }

    // Input, sent to the widget of the element `id` as the platform would. Each returns false
    // when no such widget is shown. Focus moves to the widget first.
    bool type(std::string_view id, std::string_view text);
    bool press_key(std::string_view id, Qt::Key key,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool click(std::string_view id);
    bool hover(std::string_view id); // moves the pointer onto the widget (hover style)

    // Processes events (applying queued messages) until `done` holds or the deadline passes;
    // returns whether it held.
    bool process_until(const std::function<bool()>& done,
                       std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // Processes the events that are pending now, including one batch of queued messages.
    void process_events();

    // Saves the window as drawn now, once its pending layouts have settled, as a PNG (directories
    // are made); false on failure. No message is applied meanwhile.
    bool screenshot(const std::filesystem::path& file);

    // Whether a Quit action ran.
    bool quit_requested() const;
    // How many times the view has been rebuilt and reconciled.
    std::size_t renders() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace bv::toolkit
