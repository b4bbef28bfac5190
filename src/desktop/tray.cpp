#include "desktop/tray.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace bv::desktop::tray {

namespace {

// The unbounded queue between the menu handler (main thread, never waits) and one stream's
// forwarding thread (waits for the core).
struct Channel {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<TrayCommand> queue;
    bool closed = false;

    void push(TrayCommand command) {
        {
            const std::lock_guard lock(mutex);
            if (closed) return;
            queue.push_back(command);
        }
        wake.notify_one();
    }
    // Waits for the next command; none once closed.
    std::optional<TrayCommand> pop() {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return closed || !queue.empty(); });
        if (closed) return std::nullopt;
        const auto command = queue.front();
        queue.pop_front();
        return command;
    }
    void close() {
        {
            const std::lock_guard lock(mutex);
            closed = true;
        }
        wake.notify_all();
    }
};

// The one menu handler of the process: the channel of the stream started last.
std::mutex handler_mutex;
std::weak_ptr<Channel> handler;

class Forwarder : public toolkit::Stream {
public:
    explicit Forwarder(std::function<bool(TrayCommand)> deliver)
        : channel_(std::make_shared<Channel>()) {
        {
            const std::lock_guard lock(handler_mutex);
            handler = channel_;
        }
        thread_ = std::thread([channel = channel_, deliver = std::move(deliver)] {
            while (const auto command = channel->pop())
                (void)deliver(*command); // refused: dropped, and the next one is tried
        });
    }
    ~Forwarder() override {
        channel_->close();
        thread_.join();
    }
    Forwarder(const Forwarder&) = delete;
    Forwarder& operator=(const Forwarder&) = delete;

private:
    std::shared_ptr<Channel> channel_;
    std::thread thread_;
};

} // namespace

void choose(std::string_view id) {
    TrayCommand command;
    if (id == open_id)
        command = TrayCommand::Open;
    else if (id == quit_id)
        command = TrayCommand::Quit;
    else
        return;
    std::shared_ptr<Channel> channel;
    {
        const std::lock_guard lock(handler_mutex);
        channel = handler.lock();
    }
    if (channel) channel->push(command);
}

std::unique_ptr<toolkit::Stream> events(std::function<bool(TrayCommand)> deliver) {
    return std::make_unique<Forwarder>(std::move(deliver));
}

} // namespace bv::desktop::tray
