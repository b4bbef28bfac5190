#include "core/tray.hpp"

#include <mutex>

namespace bv::tray {

namespace {

std::mutex factory_mutex;
Factory installed_factory;

} // namespace

void install_factory(Factory factory) {
    const std::lock_guard lock(factory_mutex);
    installed_factory = std::move(factory);
}

std::optional<Tray> Tray::create(std::string_view open_label, std::string_view quit_label) {
    Factory factory;
    {
        const std::lock_guard lock(factory_mutex);
        factory = installed_factory;
    }
    if (!factory) return std::nullopt;
    auto surface = factory(open_label, quit_label);
    if (!surface) return std::nullopt;
    return Tray(std::move(surface));
}

} // namespace bv::tray
