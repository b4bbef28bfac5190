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
#include <type_traits>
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

// Which of the runtime's worker pools runs a command. Each pool has a fixed number of threads
// and a queue, so the two kinds of work cannot hold up each other.
enum class Lane {
    Service,  // calls to the service, which its time-outs bound
    Blocking, // anything else that may hold its thread long: files, decoding, desktop
    Ordered,  // one at a time, in the order asked for: jobs whose order is their meaning, such as
              // a sign-out's deletion of a token and the next sign-in's writing of another
};

// Runs the commands. `run` performs one on a worker thread and returns the message it ends in;
// it must not touch the application state. `lane` (main thread) picks its pool; without it every
// command is a service call. `refused` (main thread) gives the message of a command that could
// not be started at all (no thread for it), so that whoever waits for its answer gets one;
// without it such a command is only logged.
struct Executor {
    using Run = std::function<Payload(const Payload& command)>;
    using LaneOf = Lane (*)(const Payload& command);
    using Refused = Payload (*)(const Payload& command);

    template <class F>
    requires std::is_invocable_r_v<Payload, F&, const Payload&> Executor(F run)
        : run(std::move(run)) {}
    Executor(Run run, LaneOf lane, Refused refused)
        : run(std::move(run)), lane(lane), refused(refused) {}

    Run run;
    LaneOf lane = nullptr;
    Refused refused = nullptr;
};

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
