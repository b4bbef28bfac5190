#include "notify/outbox.hpp"

#include "notify/show.hpp"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace bv::notify {

namespace {

using Clock = std::chrono::steady_clock;

// No allocation: a flood may be what ran the memory low.
void dropped(const char* why) noexcept {
    std::fprintf(stderr, "[brambleview] notification failed: %s\n", why);
}

} // namespace

struct Outbox::State {
    struct Item {
        std::string title, body;
        Clock::time_point due; // dropped when taken after this
    };
    OutboxLimits limits;
    Deliver deliver;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> queue;
    std::size_t senders = 0; // threads made so far; they wait for work once idle
    Counts counts;
    bool stopping = false;
};

namespace {

void send_loop(std::shared_ptr<Outbox::State> state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->stopping) return;
        auto item = std::move(state->queue.front());
        state->queue.pop_front();
        if (Clock::now() > item.due) {
            ++state->counts.dropped;
            lock.unlock();
            dropped("not sent in time");
            lock.lock();
            continue;
        }
        lock.unlock();
        bool delivered = false;
        try {
            state->deliver(item.title, item.body);
            delivered = true;
        } catch (...) {
            dropped("unexpected error");
        }
        lock.lock();
        ++(delivered ? state->counts.delivered : state->counts.dropped);
    }
}

} // namespace

Outbox::Outbox(OutboxLimits limits, Deliver deliver) : state_(std::make_shared<State>()) {
    if (limits.senders == 0) limits.senders = 1;
    state_->limits = limits;
    state_->deliver =
        deliver ? std::move(deliver)
                : [](const std::string& title, const std::string& body) { show(title, body); };
}

Outbox::~Outbox() {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->queue.clear();
    state_->wake.notify_all();
}

void Outbox::post(std::string title, std::string body) {
    std::unique_lock lock(state_->mutex);
    if (state_->queue.size() >= state_->limits.waiting) {
        ++state_->counts.dropped;
        lock.unlock();
        dropped("too many notifications waiting");
        return;
    }
    state_->queue.push_back(
        {std::move(title), std::move(body), Clock::now() + state_->limits.deadline});
    // A sender is made once there is work for it, up to the limit; each then stays for the run.
    if (state_->senders < state_->limits.senders) {
        try {
            std::thread(send_loop, state_).detach();
            ++state_->senders;
        } catch (const std::system_error&) {
            if (state_->senders == 0) {
                // Nothing would ever send it.
                state_->queue.pop_back();
                ++state_->counts.dropped;
                lock.unlock();
                dropped("no thread to send it");
                return;
            }
        }
    }
    state_->wake.notify_one();
}

Outbox::Counts Outbox::counts() const {
    std::lock_guard lock(state_->mutex);
    return state_->counts;
}

Outbox& Outbox::shared() {
    // Never destroyed: its senders may still be in a delivery when the program ends.
    static Outbox* const outbox = new Outbox();
    return *outbox;
}

} // namespace bv::notify
