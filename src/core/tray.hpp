#pragma once
// The menu-bar icon as the core sees it: its tooltip and title show the unread sum, its menu opens
// the window or ends the program. The core holds a `tray::Tray` and talks to the platform's status
// bar item only through it, on the main thread.
//
// The platform's status bar item (desktop/system_tray.hpp) implements `tray::Surface` and is
// reached through a factory that the program installs once at start (`install_factory`); without
// one, as in the core's tests, `Tray::create` gives none, which is the same outcome as a platform
// without a status bar.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace bv {

// A choice in the icon's menu.
enum class TrayCommand : std::uint8_t {
    Open = 0, // menu item "open"
    Quit = 1, // menu item "quit"
};

namespace tray {

// The platform's status bar item. Called on the main thread only.
class Surface {
public:
    virtual ~Surface() = default;
    // Both return false when the platform refused; the caller ignores it and tries again on the
    // next change.
    virtual bool set_tooltip(std::string_view text) = 0;
    // The short text beside the icon; empty shows none. Where the platform shows no text beside
    // an icon, the surface draws it onto the icon as a badge instead.
    virtual bool set_title(std::string_view text) = 0;
};

// Makes the status bar item with the two-item menu (open label, quit label), the embedded icon
// and the tooltip "Brambleview"; none when the platform has none (the factory then has written
// its "no tray icon" line). Called on the main thread.
using Factory = std::function<std::shared_ptr<Surface>(std::string_view open_label,
                                                       std::string_view quit_label)>;

// Installs the factory that `Tray::create` uses, replacing any earlier one; an empty factory
// removes it. The program installs `desktop::system_tray` once before its event loop starts.
void install_factory(Factory factory);

// Owns the status bar item; dropping the last copy removes the icon.
class Tray {
public:
    explicit Tray(std::shared_ptr<Surface> surface) : surface_(std::move(surface)) {}

    // Builds the icon with its two-item menu and the tooltip "Brambleview" through the installed
    // factory, or gives none when no factory is installed or the platform has no status bar.
    // Main thread only.
    static std::optional<Tray> create(std::string_view open_label, std::string_view quit_label);

    void set_tooltip(std::string_view text) const { (void)surface_->set_tooltip(text); }
    void set_title(std::string_view text) const { (void)surface_->set_title(text); }

    friend bool operator==(const Tray& a, const Tray& b) { return a.surface_ == b.surface_; }

private:
    std::shared_ptr<Surface> surface_;
};

} // namespace tray
} // namespace bv
