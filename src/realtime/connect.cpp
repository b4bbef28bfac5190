#include "realtime/queue.hpp"
#include "realtime/session.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace bv::realtime {

namespace {

// How long dropping a channel waits for its thread. The thread is only slower to notice the
// stop while it is inside a blocking call (the status check, a delivery that waits); it is then
// left to finish on its own, owning everything it uses.
constexpr std::chrono::milliseconds stop_grace{200};

class Finished {
public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
    }
    bool wait_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

// What the channel's thread uses, owned by that thread alone.
struct Work {
    Identity identity;
    api::Api api;
    Deliver deliver;
    Settings settings;
};

class LiveChannel final : public Channel {
public:
    LiveChannel(Identity identity, api::Api api, Deliver deliver, Settings settings)
        : finished_(std::make_shared<Finished>()),
          thread_([work = std::make_unique<Work>(Work{std::move(identity), std::move(api),
                                                      std::move(deliver), std::move(settings)}),
                   finished = finished_](std::stop_token stop) mutable {
              reconnect_loop(work->identity, work->api, Output(work->deliver, std::move(stop)),
                             work->settings);
              // Let go of everything before saying so: tearing down the last clone of an HTTP
              // client (its transfer thread, its connections) may take long on a busy machine,
              // and the one dropping the channel, the GUI thread, joins once this is said.
              work.reset();
              finished->set();
          }) {}

    ~LiveChannel() override {
        thread_.request_stop();
        if (finished_->wait_for(stop_grace))
            thread_.join();
        else
            thread_.detach();
    }

private:
    std::shared_ptr<Finished> finished_;
    std::jthread thread_;
};

} // namespace

void reconnect_loop(const Identity& identity, const api::Api& api, const Output& output,
                    const Settings& settings) {
    const auto& stop = output.stop();
    Wakeup sleeper;
    auto wait = settings.first_wait;
    while (!stop.stop_requested()) {
        const auto outcome = run_once(identity, api, output, settings);
        if (stop.stop_requested()) return;
        if (outcome)
            wait = settings.first_wait;
        else
            report("realtime: " + outcome.error());
        output.send(Event{Event::Disconnected{}});
        const bool slept = settings.sleep ? settings.sleep(wait, stop) : sleeper.sleep(wait, stop);
        if (!slept) return;
        wait = next_wait(wait, settings.longest_wait);
    }
}

std::unique_ptr<Channel> connect(Identity identity, api::Api api, Deliver deliver,
                                 Settings settings) {
    return std::make_unique<LiveChannel>(std::move(identity), std::move(api), std::move(deliver),
                                         std::move(settings));
}

} // namespace bv::realtime
