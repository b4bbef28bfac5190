#include "core/subscriptions.hpp"

#include "core/mapping.hpp"
#include "core/message.hpp"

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
    if (screen.workspace())
        subscriptions.push_back(Subscription::every(refresh_period, Message{Message::Tick{}}));
    return subscriptions;
}

std::optional<realtime::Identity> App::live_channel() const {
    if (const auto* ws = screen.workspace()) return live_identity(*ws, api.base_url());
    return std::nullopt;
}

} // namespace bv
