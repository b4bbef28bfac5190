#include "main/streams.hpp"

#include "core/mapping.hpp"
#include "core/message.hpp"
#include "desktop/tray.hpp"

#include <memory>
#include <string>
#include <utility>

namespace bv {

namespace {

// Events in flight to the core before the channel waits; it stops reading the connection
// meanwhile.
constexpr std::size_t live_capacity = 64;

// The menu's choices wait in the stream while eight are on their way, so none is lost.
constexpr std::size_t menu_capacity = 8;

class LiveStream final : public toolkit::Stream {
public:
    explicit LiveStream(std::unique_ptr<realtime::Channel> channel)
        : channel_(std::move(channel)) {}

private:
    std::unique_ptr<realtime::Channel> channel_;
};

} // namespace

toolkit::Subscription live_channel(realtime::Identity identity, api::Api api,
                                   realtime::Settings settings) {
    auto key = "live-channel:" + std::to_string(realtime::hash(identity));
    return toolkit::Subscription::stream(
        std::move(key), live_capacity,
        [identity = std::move(identity), api = std::move(api),
         settings](std::shared_ptr<toolkit::Sink> sink) -> std::unique_ptr<toolkit::Stream> {
            auto deliver = [sink = std::move(sink)](realtime::Event event) {
                return sink->send(realtime_message(std::move(event)));
            };
            return std::make_unique<LiveStream>(
                realtime::connect(identity, api, std::move(deliver), settings));
        });
}

toolkit::Subscription tray_menu() {
    return toolkit::Subscription::stream(
        "tray-events", menu_capacity, [](std::shared_ptr<toolkit::Sink> sink) {
            return desktop::tray::events([sink = std::move(sink)](TrayCommand command) {
                return sink->send(Message{Message::Tray{command}});
            });
        });
}

} // namespace bv
