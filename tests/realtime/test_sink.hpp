#pragma once
// A stand-in for the receiving end of the live channel: holds what the channel delivers until the
// test takes it, making the channel wait while `capacity` events are held, as the runtime does.

#include "realtime/event.hpp"
#include "realtime/session.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace bv::test {

class TestSink {
public:
    explicit TestSink(std::size_t capacity = 64) : capacity_(capacity) {}

    // Called on the stream's thread for each event, before it is queued.
    void on_send(std::function<void(const realtime::Event&)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

    // The channel's delivery into `sink`.
    static realtime::Deliver deliver_to(std::shared_ptr<TestSink> sink) {
        return [sink = std::move(sink)](realtime::Event event) {
            return sink->send(std::move(event));
        };
    }

    bool send(realtime::Event event) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || items_.size() < capacity_; });
        if (stopped_) return false;
        if (hook_) hook_(event);
        items_.push_back(std::move(event));
        ++sent_;
        most_ = std::max(most_, items_.size());
        changed_.notify_all();
        return true;
    }

    bool stopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    // The next item, waiting up to `deadline` for it.
    std::optional<realtime::Event>
    take(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, deadline, [&] { return !items_.empty(); }))
            return std::nullopt;
        auto event = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return event;
    }

    std::size_t held() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    std::size_t most_held() const {
        std::lock_guard lock(mutex_);
        return most_;
    }
    std::size_t sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<realtime::Event> items_;
    std::function<void(const realtime::Event&)> hook_;
    std::size_t most_ = 0, sent_ = 0;
    bool stopped_ = false;
};

template <class T>
bool holds(const std::optional<realtime::Event>& event) {
    return event && std::holds_alternative<T>(event->value);
}

} // namespace bv::test
