// The menu-bar icon's factory as the core reaches it.

#include "core/tray.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace bv::tray {
namespace {

// Its setters only report success; the test relies on this object's pointer identity, since
// create's result is compared with a Tray wrapping it.
class FakeSurface : public Surface {
public:
    bool set_tooltip(std::string_view) override { return true; }
    bool set_title(std::string_view) override { return true; }
};

TEST(TrayFactory, CreateUsesTheInstalledFactoryAndGivesNoneWithout) {
    // An empty factory makes create return no tray.
    install_factory({});
    EXPECT_FALSE(Tray::create("Open Brambleview", "Quit").has_value());

    std::string seen_open, seen_quit;
    const auto surface = std::make_shared<FakeSurface>();
    install_factory([&](std::string_view open, std::string_view quit) {
        seen_open = open;
        seen_quit = quit;
        return surface;
    });
    // Both labels reach the factory byte for byte, non-ASCII text included, and the surface it
    // returns is wrapped as it is.
    EXPECT_EQ(Tray::create("Brambleview öffnen", "Beenden"), Tray(surface));
    EXPECT_EQ(seen_open, "Brambleview öffnen");
    EXPECT_EQ(seen_quit, "Beenden");

    install_factory([](std::string_view, std::string_view) { return nullptr; });
    EXPECT_FALSE(Tray::create("a", "b").has_value()) << "the platform has no status bar";
    // Uninstalls the factory so tests run after this one start without it.
    install_factory({});
}

} // namespace
} // namespace bv::tray
