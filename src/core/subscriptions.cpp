#include "core/subscriptions.hpp"

#include "core/mapping.hpp"
#include "core/message.hpp"
#include "desktop/tray.hpp"
#include "realtime/session.hpp"

#include <memory>
#include <utility>

namespace bv {

using toolkit::Subscription;

realtime::Identity live_identity(const Workspace& workspace, const std::string& base_url) {
    const auto& session = workspace.session;
    return realtime::Identity{.base_url = base_url,
                              .token = session.token,
                              .agent_id = session.user.id,
                              .tenant_id = session.tenant_id,
                              .status = session.user.status};
}

std::vector<Subscription> App::subscription() const {
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(Subscription::window_focus(&focus_message));
    subscriptions.push_back(Subscription::appearance(&appearance_message));
    subscriptions.push_back(Subscription::close_requests(&close_message));
    // The menu's choices wait in the stream while eight are on their way, so none is lost.
    subscriptions.push_back(
        Subscription::stream("tray-events", 8, [](std::shared_ptr<toolkit::Sink> sink) {
            return desktop::tray::events([sink = std::move(sink)](desktop::TrayCommand command) {
                return sink->send(Message{Message::Tray{command}});
            });
        }));

    if (const auto* ws = screen.workspace()) {
        // Keyed by the identity's hash: the connection lives as long as the session does, and a
        // change of the agent's status alone does not restart it. Its status checks go through
        // a clone of the program's client.
        subscriptions.push_back(
            realtime::connect(live_identity(*ws, api.base_url()), api, &realtime_message));
        subscriptions.push_back(Subscription::every(refresh_period, Message{Message::Tick{}}));
    }
    return subscriptions;
}

} // namespace bv
