#pragma once
// Notifications on their way to the notification service. Live events can announce hundreds of
// messages within a second, and the session bus refuses a client's calls beyond 128 waiting for
// their replies; so a few senders deliver (`show`) one notification each at a time, a short queue
// waits behind them, and what cannot be sent in time is dropped with one line on standard error
// instead of piling up.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace bv::notify {

struct OutboxLimits {
    std::size_t senders = 2;  // deliveries under way at once
    std::size_t waiting = 32; // notifications queued behind them
    // A notification still waiting this long after it was posted is no longer news.
    std::chrono::milliseconds deadline{10'000};
};

class Outbox {
public:
    // `deliver` runs on the outbox's own sender threads; by default it is `show`.
    using Deliver = std::function<void(const std::string& title, const std::string& body)>;

    explicit Outbox(OutboxLimits limits = {}, Deliver deliver = {});
    // Notifications still waiting are dropped silently; deliveries under way finish on their own.
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Never blocks. Queues the notification, or, with the queue full, drops it and writes
    // "[brambleview] notification failed: " and why. A queued one that no sender has taken by its
    // deadline is dropped with the same line when its turn comes.
    void post(std::string title, std::string body);

    // Notifications handed to `deliver` so far, and those dropped.
    struct Counts {
        std::size_t delivered = 0, dropped = 0;
    };
    Counts counts() const;

    // The program's outbox: made on first use with the default limits, kept for the whole run.
    static Outbox& shared();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace bv::notify
