// Brambleview Desktop: the agent inbox of the live-chat service, in one window.

#include "main/effects.hpp"
#include "main/program.hpp"
#include "core/state.hpp"
#include "toolkit/program.hpp"

#if __has_include("embedded/assets_icon.hpp")
#include "embedded/assets_icon.hpp"
#define BRAMBLEVIEW_HAS_ICON 1
#endif

#include <span>
#include <utility>

int main() {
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
