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

#include "i18n/i18n.hpp"

#include <cstdlib>
#include <span>
#include <string>
#include <utility>

int main() {
    // The core creates the menu-bar icon through this factory (core/tray.hpp); it runs on the
    // main thread once the application object exists.
    bv::tray::install_factory(&bv::desktop::system_tray);
    // The interface follows the preferred-languages list before the system locale.
    const char* languages = std::getenv("LANGUAGE");
    const std::string system_locale = bv::toolkit::system_locale();
    auto [app, start] = bv::App::boot(
        std::string(bv::i18n::interface_locale(languages ? languages : "", system_locale)));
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

    return bv::toolkit::run(program, std::move(start), effects.executor(), settings);
}
