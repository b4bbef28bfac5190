#include "realtime/session.hpp"

#include "realtime/payload.hpp"
#include "realtime/queue.hpp"
#include "realtime/socketio.hpp"

#include <array>
#include <random>

namespace bv::realtime {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::optional<std::string> current_status(const api::Api& api, const Identity& identity) {
    if (auto session = api.restore(identity.token); session && session->user.status)
        return std::move(session->user.status);
    return identity.status;
}

namespace {

struct Closed {};

// Closes the session's queues however the session ends: what handlers or the core send later
// is discarded.
struct CloseOnExit {
    std::shared_ptr<Queue<Event>> events;
    std::shared_ptr<Queue<Closed>> closed;
    std::shared_ptr<CommandQueue> commands;
    ~CloseOnExit() {
        events->close();
        closed->close();
        if (commands) commands->close();
    }
};

// Received events wait here while the core is busy. Past these limits the connection stops
// reading, so a service that keeps sending cannot grow memory; nothing is dropped meanwhile.
constexpr Limits events_limits{256, 32u << 20};

} // namespace

std::expected<void, std::string> run_once(const Identity& identity, const api::Api& api,
                                          const Output& output, const Settings& settings) {
    const auto& stop = output.stop();
    auto wakeup = std::make_shared<Wakeup>();
    CloseOnExit queues{std::make_shared<Queue<Event>>(wakeup, events_limits),
                       std::make_shared<Queue<Closed>>(wakeup), nullptr};

    socketio::ClientBuilder builder(identity.base_url);
    builder.header("Authorization", "Bearer " + identity.token)
        .auth(json{{"token", identity.token}})
        .connect_timeout(settings.connect_timeout)
        .write_timeout(settings.write_timeout)
        .paced([events = queues.events] { return events->has_room(); });
    for (const auto& [name, parser] : service_events)
        on_payload(builder, std::string(name), queues.events, parser);
    builder.on_close([closed = queues.closed] { closed->push({}); });
    builder.on_error([closed = queues.closed](const std::string& error) {
        report("socket error: " + error);
        closed->push({});
    });

    auto connected = std::move(builder).connect(stop);
    if (!connected) return std::unexpected(connected.error());
    socketio::Client& client = **connected;
    // A channel dropped mid-session takes its connection down at once.
    std::stop_callback drop_on_stop(stop, [&client] { client.abort(); });

    const auto status = current_status(api, identity);
    if (stop.stop_requested()) return std::unexpected("stopped");
    // The service admitted the connection, so the session counts as one that came up, even
    // when the connection ends before the announcement is written: whether the service's close
    // beats the status check is a race, and the wait before the next session must not depend
    // on it. The end itself is reported by the client's handlers.
    if (!client.emit("join-agent", join_agent_argument(identity, status))) return {};

    queues.commands = std::make_shared<CommandQueue>(wakeup);
    output.send(Event{Event::Connected{Commands(queues.commands)}});

    // The heartbeat's first tick is due at once and taken without a heartbeat; missed ticks
    // are caught up one by one.
    auto next_heartbeat = Clock::now() + settings.heartbeat;
    std::minstd_rand random(std::random_device{}());
    bool running = true;
    while (running && !stop.stop_requested()) {
        const auto seen = wakeup->generation();
        const std::array<bool, 4> ready{!queues.events->empty(), !queues.commands->empty(),
                                        Clock::now() >= next_heartbeat, !queues.closed->empty()};
        if (ready == std::array<bool, 4>{}) {
            wakeup->wait(seen, next_heartbeat, stop);
            continue;
        }
        // No source has priority: each pass starts its look at a random one.
        const auto first = static_cast<std::size_t>(random() % ready.size());
        std::size_t source = first;
        while (!ready[source])
            source = (source + 1) % ready.size();
        switch (source) {
        case 0:
            if (auto event = queues.events->pop()) output.send(std::move(*event));
            break;
        case 1:
            if (auto command = queues.commands->pop()) {
                const auto* name = command->kind == Command::Kind::Join ? "join-conversation"
                                                                        : "leave-conversation";
                (void)client.emit(name, json{{"conversationId", command->conversation_id}});
            }
            break;
        case 2:
            next_heartbeat += settings.heartbeat;
            if (!client.emit("heartbeat", json{{"userType", "agent"}})) running = false;
            break;
        default:
            running = false;
            break;
        }
    }
    if (stop.stop_requested()) return std::unexpected("stopped");
    client.disconnect();
    return {};
}

} // namespace bv::realtime
