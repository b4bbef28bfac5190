#pragma once
// The memory of message ids already announced, so that a message that reaches the agent through
// several live events, or again after a reconnection, raises one notification. It lives for the
// whole run: signing out does not clear it.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace bv::notify {

class Dedupe {
public:
    static constexpr std::size_t capacity = 200;

    // True when a notification may be shown for `id`, which is then remembered as the newest. A
    // missing id is always new and never remembered; a repeat keeps its place (it is not
    // refreshed); past `capacity` ids the oldest is forgotten.
    bool first_time(std::optional<std::string_view> id) {
        if (!id) return true;
        for (const auto& seen : ids_)
            if (seen == *id) return false;
        if (ids_.size() == capacity) ids_.pop_front();
        ids_.emplace_back(*id);
        return true;
    }

    // Oldest first.
    const std::deque<std::string>& ids() const { return ids_; }

    friend bool operator==(const Dedupe&, const Dedupe&) = default;

private:
    std::deque<std::string> ids_;
};

} // namespace bv::notify
