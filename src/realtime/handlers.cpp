/*
 * Registers a Socket.IO handler that parses each payload with the given parser and pushes the
 * event onto the shared queue; payloads that fail to parse are dropped.
 */
#include "realtime/payload.hpp"
#include "realtime/socketio.hpp"

namespace bv::realtime {

socketio::ClientBuilder& on_payload(socketio::ClientBuilder& builder, std::string event,
                                    EventsSender events, Parser parser) {
    return builder.on(std::move(event),
                      [events = std::move(events), parser](const socketio::Payload& payload) {
                          if (auto parsed = event_of(payload, parser))
                              events->push(std::move(*parsed));
                      });
}

} // namespace bv::realtime
