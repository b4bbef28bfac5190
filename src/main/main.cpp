// Brambleview Desktop: the agent inbox of the live-chat service, in one window.

#include "core/state.hpp"
#include "desktop/system_tray.hpp"
#include "main/effects.hpp"
#include "main/program.hpp"
#include "toolkit/program.hpp"

#if __has_include("embedded/assets_icon.hpp")
#include "embedded/assets_icon.hpp"
#define BRAMBLEVIEW_HAS_ICON 1
#endif

#include <span>
#include <utility>

int main() {
    // The core creates the menu-bar icon through this factory (desktop/tray.hpp); it runs on the
    // main thread once the application object exists.
    bv::desktop::tray::install_factory(&bv::desktop::system_tray);
    auto [app, start] = bv::App::boot(bv::toolkit::system_locale());
    const bv::Effects effects(app.api);
    bv::AppProgram program(std::move(app));

    bv::toolkit::WindowSettings settings;
    settings.width = 1180;
    settings.height = 780;
    settings.min_width = 1080;
    settings.min_height = 620;
#ifdef BRAMBLEVIEW_HAS_ICON
    settings.icon = std::span<const std::uint8_t>(assets_icon, assets_icon_size);
#endif

    return bv::toolkit::run(
        program, std::move(start),
        [effects](const bv::toolkit::Payload& command) { return effects(command); }, settings);
}
