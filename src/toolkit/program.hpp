#pragma once
// What the runtime needs from the application, and how it is started.

#include "toolkit/element.hpp"
#include "toolkit/style.hpp"
#include "toolkit/subscription.hpp"
#include "toolkit/task.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace bv::toolkit {

// The application as the runtime drives it. Every call comes on the main thread.
class Program {
public:
    virtual ~Program() = default;
    virtual Task update(const Payload& message) = 0;
    virtual Element view() const = 0;
    virtual std::string title() const = 0;
    virtual Theme theme() const = 0;
    virtual std::vector<Subscription> subscriptions() const = 0;
};

// Runs one command on a worker thread and returns the message it ends in. Must not touch the
// application state.
using Executor = std::function<Payload(const Payload& command)>;

struct WindowSettings {
    int width = 1180, height = 780;
    int min_width = 1080, min_height = 620;
    // Encoded image (PNG); used as the window icon only when it decodes to exactly
    // 4 * width * height bytes of RGBA.
    std::span<const std::uint8_t> icon;
};

// The system locale identifier as the platform names it ("tr_TR", "de"), or empty.
std::string system_locale();

// Runs the event loop until the program quits. Returns the exit status; when the GUI cannot
// start, writes "Error: " and the toolkit's description to standard error and returns 1.
int run(Program& program, Task start, Executor executor, const WindowSettings& settings);

} // namespace bv::toolkit
