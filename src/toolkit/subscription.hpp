#pragma once
// Keyed descriptions of event streams. After each batch of messages the runtime compares the
// declared keys with the running streams: it starts streams whose key is new and stops the ones
// no longer declared. A stream keeps running while its key is declared again.

#include "toolkit/payload.hpp"
#include "toolkit/task.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace bv::toolkit {

// Where a stream delivers its items. Thread-safe. `send` waits while `capacity` items are still
// on their way to the update loop, so a stream can never run ahead of the core; it returns false
// once the stream has been stopped (the item is then discarded). Called on the main thread it
// never waits (waiting there would stall the loop that delivers the items).
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool send(Payload message) = 0;
    virtual bool stopped() const = 0;
};

// A running stream of the application's own. Destroying it stops the stream: afterwards no item
// reaches the core.
class Stream {
public:
    virtual ~Stream() = default;
};

struct Subscription {
    enum class Kind { WindowFocus, Appearance, CloseRequests, Timer, Custom };
    Kind kind = Kind::Custom;
    std::string key;

    Payload (*on_focus)(bool focused) = nullptr;
    Payload (*on_appearance)(Appearance) = nullptr;
    Payload (*on_close)(WindowId) = nullptr;

    std::chrono::milliseconds period{0}; // Timer: first item one period after the start
    Payload tick;                        // Timer: the message of every item

    std::size_t capacity = 64; // Custom: items in flight before `Sink::send` waits
    std::function<std::unique_ptr<Stream>(std::shared_ptr<Sink>)> start; // Custom

    static Subscription window_focus(Payload (*map)(bool));
    static Subscription appearance(Payload (*map)(Appearance));
    static Subscription close_requests(Payload (*map)(WindowId));
    static Subscription every(std::chrono::milliseconds period, Payload message);
    static Subscription stream(std::string key, std::size_t capacity,
                               std::function<std::unique_ptr<Stream>(std::shared_ptr<Sink>)> start);
};

inline Subscription Subscription::window_focus(Payload (*map)(bool)) {
    Subscription s;
    s.kind = Kind::WindowFocus;
    s.key = "window-focus";
    s.on_focus = map;
    return s;
}
inline Subscription Subscription::appearance(Payload (*map)(Appearance)) {
    Subscription s;
    s.kind = Kind::Appearance;
    s.key = "appearance";
    s.on_appearance = map;
    return s;
}
inline Subscription Subscription::close_requests(Payload (*map)(WindowId)) {
    Subscription s;
    s.kind = Kind::CloseRequests;
    s.key = "close-requests";
    s.on_close = map;
    return s;
}
inline Subscription Subscription::every(std::chrono::milliseconds period, Payload message) {
    Subscription s;
    s.kind = Kind::Timer;
    s.key = "every:" + std::to_string(period.count());
    s.period = period;
    s.tick = std::move(message);
    return s;
}
inline Subscription
Subscription::stream(std::string key, std::size_t capacity,
                     std::function<std::unique_ptr<Stream>(std::shared_ptr<Sink>)> start) {
    Subscription s;
    s.kind = Kind::Custom;
    s.key = std::move(key);
    s.capacity = capacity;
    s.start = std::move(start);
    return s;
}

} // namespace bv::toolkit
