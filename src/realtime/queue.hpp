#pragma once
// The queues of one live session. All queues of a stream share one Wakeup, so the session loop
// can wait for the first of its sources, its heartbeat deadline and the end of the stream with a
// single condition variable. Pushing never blocks; a closed queue discards what is pushed.
//
// A queue may have limits, in items and in the bytes of text its items hold. Pushing still never
// blocks nor drops: the limits only make `has_room` false, and a producer that asks before each
// item (the live connection's reader) keeps the queue within them by waiting.

#include "realtime/event.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace bv::realtime {

class Wakeup {
public:
    void notify() {
        {
            std::lock_guard lock(mutex_);
            ++generation_;
        }
        changed_.notify_all();
    }

    std::uint64_t generation() const {
        std::lock_guard lock(mutex_);
        return generation_;
    }

    // Returns once anything changed since `seen` was read, the deadline passed or a stop was
    // requested.
    void wait(std::uint64_t seen, std::chrono::steady_clock::time_point deadline,
              std::stop_token stop) {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, stop, deadline, [&] { return generation_ != seen; });
    }

    // Returns after `duration` or as soon as a stop is requested; false when stopped.
    bool sleep(std::chrono::milliseconds duration, std::stop_token stop) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, stop, duration, [] { return false; });
        return !stop.stop_requested();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::uint64_t generation_ = 0;
};

// The bytes of text an item holds, for the limit of a queue.
std::size_t text_bytes(const Event& event);
inline std::size_t text_bytes(const Command& command) {
    return command.conversation_id.size();
}
template <class T>
std::size_t text_bytes(const T&) {
    return 0;
}

struct Limits {
    std::size_t items = SIZE_MAX;
    std::size_t bytes = SIZE_MAX;
};

template <class T>
class Queue {
public:
    explicit Queue(std::shared_ptr<Wakeup> wakeup, Limits limits = {})
        : wakeup_(std::move(wakeup)), limits_(limits) {}

    // False when the queue is closed; the value is then dropped.
    bool push(T value) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            bytes_ += text_bytes(value);
            items_.push_back(std::move(value));
        }
        wakeup_->notify();
        return true;
    }

    std::optional<T> pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        bytes_ -= text_bytes(value);
        return value;
    }

    // Below both limits; a closed queue always has room, as it takes nothing.
    bool has_room() const {
        std::lock_guard lock(mutex_);
        return closed_ || (items_.size() < limits_.items && bytes_ < limits_.bytes);
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

    // Drops what is still queued and refuses what comes later.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        items_.clear();
        bytes_ = 0;
    }

private:
    std::shared_ptr<Wakeup> wakeup_;
    const Limits limits_;
    mutable std::mutex mutex_;
    std::deque<T> items_;
    std::size_t bytes_ = 0;
    bool closed_ = false;
};

class CommandQueue : public Queue<Command> {
public:
    using Queue::Queue;
};

// The sending side of a session's events queue, as each payload handler holds it.
using EventsSender = std::shared_ptr<Queue<Event>>;

} // namespace bv::realtime
