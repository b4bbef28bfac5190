// Start-up with the service given by the build. Kept apart from the rest of the core so that
// tests, which start the core on a service of their own, never build the product's client.

#include "core/state.hpp"

#ifndef BRAMBLEVIEW_BASE_URL
#error "BRAMBLEVIEW_BASE_URL must name the service's HTTPS origin"
#endif

namespace bv {

std::pair<App, toolkit::Task> App::boot(std::string_view locale) {
    return boot(locale, api::Api::create(BRAMBLEVIEW_BASE_URL));
}

} // namespace bv
