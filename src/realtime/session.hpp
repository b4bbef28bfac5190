#pragma once
// One live session and the reconnect loop that runs one session after another.

#include "api/api.hpp"
#include "realtime/event.hpp"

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
    // Waits before the next session; false once the channel is stopped. None: the real clock.
    std::function<bool(std::chrono::milliseconds, const std::stop_token&)> sleep;
};

// Where the live channel's events go, in order, called on the channel's own thread. It may wait
// while the receiver is busy, so that the channel never runs ahead of it, and returns false once
// the receiver is gone (the event is then dropped).
using Deliver = std::function<bool(Event)>;

// The sending side of the channel's events.
class Output {
public:
    Output(Deliver deliver, std::stop_token stop)
        : deliver_(std::move(deliver)), stop_(std::move(stop)) {}

    // Waits while the receiver is busy; false when the event cannot be delivered any more.
    bool send(Event event) const {
        if (stop_.stop_requested()) return false;
        return deliver_(std::move(event));
    }

    const std::stop_token& stop() const { return stop_; }

private:
    Deliver deliver_;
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

// A running live channel. Dropping it stops the channel: afterwards no event is delivered.
class Channel {
public:
    virtual ~Channel() = default;
};

// The live channel of one agent on a thread of its own: the reconnect loop, its events handed to
// `deliver`. `api` is a clone of the program's client, whose connections the status checks share.
std::unique_ptr<Channel> connect(Identity identity, api::Api api, Deliver deliver,
                                 Settings settings = {});

// Writes one line "[brambleview] <text>" to standard error, control characters made blanks.
void report(std::string_view text);

} // namespace bv::realtime
