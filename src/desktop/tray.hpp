#pragma once
// The menu-bar icon: its tooltip and title show the unread sum, its menu opens the window or ends
// the program. The core holds a `tray::Tray` and talks to the platform's status bar item only
// through it, on the main thread.

#include "toolkit/subscription.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bv::desktop {

// A choice in the icon's menu.
enum class TrayCommand : std::uint8_t {
    Open = 0, // menu item "open"
    Quit = 1, // menu item "quit"
};

namespace tray {

// The platform's status bar item as the core sees it. Called on the main thread only.
class Surface {
public:
    virtual ~Surface() = default;
    // Both return false when the platform refused; the caller ignores it and tries again on the
    // next change.
    virtual bool set_tooltip(std::string_view text) = 0;
    virtual bool set_title(std::string_view text) = 0;
};

// Owns the status bar item; dropping the last copy removes the icon.
class Tray {
public:
    explicit Tray(std::shared_ptr<Surface> surface) : surface_(std::move(surface)) {}

    // Builds the icon with its two-item menu and the tooltip "Brambleview", or gives none when
    // the platform has no status bar. Main thread only.
    // No status bar item exists on any platform yet: the program runs without the icon, which
    // is the documented outcome of a failed creation.
    static std::optional<Tray> create(std::string_view open_label, std::string_view quit_label) {
        (void)open_label;
        (void)quit_label;
        return std::nullopt;
    }

    void set_tooltip(std::string_view text) const { (void)surface_->set_tooltip(text); }
    void set_title(std::string_view text) const { (void)surface_->set_title(text); }

    friend bool operator==(const Tray& a, const Tray& b) { return a.surface_ == b.surface_; }

private:
    std::shared_ptr<Surface> surface_;
};

// The menu's choices as a stream: `deliver` is called for each choice, in order, from the
// stream's thread and may wait; it returns false once the receiving side is gone. Destroying the
// returned stream stops it. With no icon the stream runs and never yields.
inline std::unique_ptr<toolkit::Stream> events(std::function<bool(TrayCommand)> deliver) {
    struct Idle : toolkit::Stream {
        std::function<bool(TrayCommand)> deliver;
    };
    auto stream = std::make_unique<Idle>();
    stream->deliver = std::move(deliver);
    return stream;
}

} // namespace tray
} // namespace bv::desktop
