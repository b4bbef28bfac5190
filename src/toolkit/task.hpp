#pragma once
// Work as data. `App::update` returns a Task; the runtime runs it after the state is committed
// and the view rendered. Tasks compare with ==, so tests check what the core asked for.

#include "toolkit/payload.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace bv::toolkit {

struct Task;

enum class Appearance { Unknown, Light, Dark };

using WindowId = std::uint64_t;

struct Action {
    enum class Kind {
        Minimise,        // the main window
        Unminimise,      // the main window
        Focus,           // raise and activate the main window
        FocusWidget,     // the keyboard focus into the widget of the element whose id is `text`
        WriteClipboard,  // `text`
        QueryAppearance, // answer through `on_appearance`
        Quit,            // end the event loop
        // The platform's file-open dialog with several files selectable, shown without blocking
        // the window; when it closes, `on_files(text, paths)` gives the task to run next (no
        // paths when it was cancelled).
        PickFiles,
    };
    Kind kind = Kind::Quit;
    std::string text;
    Payload (*on_appearance)(Appearance) = nullptr;
    Task (*on_files)(const std::string& text, std::vector<std::string> paths) = nullptr;
    friend bool operator==(const Action&, const Action&) = default;
};

struct Task {
    // none | batch (run concurrently) | a command for the effect runner | a message at once |
    // action
    struct Batch {
        std::vector<Task> tasks;
        friend bool operator==(const Batch&, const Batch&) = default;
    };
    struct Perform {
        Payload command;
        friend bool operator==(const Perform&, const Perform&) = default;
    };
    struct Deliver {
        Payload message;
        friend bool operator==(const Deliver&, const Deliver&) = default;
    };
    std::variant<std::monostate, Batch, Perform, Deliver, Action> work;

    static Task none() { return {}; }
    static Task batch(std::vector<Task> tasks) { return {Batch{std::move(tasks)}}; }
    static Task perform(Payload command) { return {Perform{std::move(command)}}; }
    static Task done(Payload message) { return {Deliver{std::move(message)}}; }
    static Task act(Action action) { return {std::move(action)}; }

    bool is_none() const { return std::holds_alternative<std::monostate>(work); }
    friend bool operator==(const Task&, const Task&) = default;
};

} // namespace bv::toolkit
