#pragma once
// One live session and the reconnect loop that runs one session after another.

#include "api/api.hpp"
#include "realtime/event.hpp"
#include "toolkit/payload.hpp"
#include "toolkit/subscription.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace bv::realtime {

// The waits and time-outs of the live channel. The defaults are the product's; tests shorten
// them.
struct Settings {
    std::chrono::milliseconds heartbeat{30'000};
    std::chrono::milliseconds first_wait{2'000};    // before the next session
    std::chrono::milliseconds longest_wait{60'000}; // the doubling stops here
    std::chrono::milliseconds connect_timeout{20'000};
    std::chrono::milliseconds write_timeout{30'000}; // the service has stopped reading
    // Waits before the next session; false once the stream is stopped. None: the real clock.
    std::function<bool(std::chrono::milliseconds, const std::stop_token&)> sleep;
};

// How each event becomes an item of the stream (the core wraps it in its own message). Without
// a map the item is the event itself.
using EventMap = toolkit::Payload (*)(Event);

// The sending side of the stream's output queue.
class Output {
public:
    Output(std::shared_ptr<toolkit::Sink> sink, EventMap map, std::stop_token stop)
        : sink_(std::move(sink)), map_(map), stop_(std::move(stop)) {}

    // Waits while the queue is full; false when the event cannot be delivered any more.
    bool send(Event event) const {
        if (stop_.stop_requested()) return false;
        return sink_->send(map_ ? map_(std::move(event)) : toolkit::Payload(std::move(event)));
    }

    const std::stop_token& stop() const { return stop_; }

private:
    std::shared_ptr<toolkit::Sink> sink_;
    EventMap map_;
    std::stop_token stop_;
};

// The status to announce: the service's current one, asked of `api` with the identity's token,
// else the one known from sign-in.
std::optional<std::string> current_status(const api::Api& api, const Identity& identity);

// "desktop-<system>-<architecture>" of the build target.
std::string device_text();

// The argument of "join-agent"; the keys come out in ascending byte order.
nlohmann::json join_agent_argument(const Identity& identity,
                                   const std::optional<std::string>& status);

// One session: connect, announce the agent, then forward events, carry out commands and send
// heartbeats until the connection ends. Fails with the client's description when connecting
// fails; once the service has admitted the connection the session succeeds, however soon it
// ends. Returns early, as failed, when `output`'s stop is requested. `api`
// checks the session for the status to announce.
std::expected<void, std::string> run_once(const Identity& identity, const api::Api& api,
                                          const Output& output, const Settings& settings = {});

// The next wait of the reconnect loop: twice `wait`, but at most `longest`.
inline std::chrono::milliseconds next_wait(std::chrono::milliseconds wait,
                                           std::chrono::milliseconds longest) {
    return std::min(wait * 2, longest);
}

// Runs sessions one after another until a stop is requested, reporting the end of each with
// Event::Disconnected.
void reconnect_loop(const Identity& identity, const api::Api& api, const Output& output,
                    const Settings& settings);

// The live channel of one agent as a stream of the runtime, keyed by the identity's hash alone:
// `api`, a clone of the program's client whose connections the status checks share, never
// restarts a running channel by itself.
toolkit::Subscription connect(Identity identity, api::Api api, EventMap map = nullptr,
                              Settings settings = {});

// Writes one line "[brambleview] <text>" to standard error, control characters made blanks.
void report(std::string_view text);

} // namespace bv::realtime
