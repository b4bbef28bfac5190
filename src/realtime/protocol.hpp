#pragma once
// What the Socket.IO client does with each frame the service sends, without the socket: a pure
// state machine from the raw text of one WebSocket frame to what the connection must do (send a
// reply, note a ping, hand an event to its handler, end). The connection runs it for every frame,
// and the fuzz target drives it with arbitrary frames.

#include "realtime/packet.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace bv::realtime::socketio {

// How a connection ended: cleanly (closed by either side) or with an error.
struct Ending {
    bool failed = false;
    std::string description;
    friend bool operator==(const Ending&, const Ending&) = default;
};

// The service's ping rhythm from its open packet.
struct Timing {
    std::chrono::milliseconds ping_interval{25'000};
    std::chrono::milliseconds ping_timeout{20'000};
    friend bool operator==(const Timing&, const Timing&) = default;
};

// A service event for its handler.
struct Received {
    std::string name;
    Payload payload;
};

// What one frame asks of the connection.
struct Step {
    std::optional<std::string> reply; // a text frame to send (the connect request, a pong)
    bool pong = false;                // the reply answers a ping
    bool pinged = false;              // the service showed it is alive
    std::optional<Timing> timing;     // the open packet arrived
    bool connected = false;           // the namespace accepted the connect request
    std::optional<Received> event;
    std::optional<Ending> ending; // the connection is over; later frames do nothing
};

class Protocol {
public:
    enum class Phase { Opening, Connecting, Connected, Ended };

    // `auth` is the object sent with the namespace connect request.
    explicit Protocol(const nlohmann::json& auth);

    // One text frame as it arrived.
    Step receive(std::string_view frame);
    // Binary frames carry the attachments of binary events, which are not read.
    Step receive_binary() { return {}; }

    Phase phase() const { return phase_; }

private:
    Step opening(std::string_view frame);
    Step connecting(std::string_view frame);
    Step connected(std::string_view frame);
    Step end(Step step, bool failed, std::string description);

    std::string connect_request_;
    Phase phase_ = Phase::Opening;
};

// The event of a Socket.IO event packet's data ("[name, args...]", after the packet type): the
// name and the arguments, or for a binary event the name alone. None when it is not for the main
// namespace or does not read as an event.
std::optional<Received> read_event(std::string_view data, bool binary);

// The text frame of an emitted event with one argument.
std::string event_frame(std::string_view name, const nlohmann::json& argument);

// JSON text that never throws on invalid UTF-8 (it is replaced).
std::string dump(const nlohmann::json& value);

} // namespace bv::realtime::socketio
