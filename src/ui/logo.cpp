#include "ui/logo.hpp"

#if __has_include("embedded/assets_logo.hpp")
#include "embedded/assets_logo.hpp"
#define BV_HAVE_LOGO 1
#endif

namespace bv::ui {

namespace {

// One shared copy of the encoded bytes for every logo element of the run.
const toolkit::Bytes& logo_bytes() {
#ifdef BV_HAVE_LOGO
    static const toolkit::Bytes bytes = std::make_shared<const std::vector<std::uint8_t>>(
        assets_logo, assets_logo + assets_logo_size);
#else
    // A build without the artwork draws an empty square of the same size.
    static const toolkit::Bytes bytes = std::make_shared<const std::vector<std::uint8_t>>();
#endif
    return bytes;
}

} // namespace

toolkit::Element logo(float size) {
    return toolkit::Image{
        .source = toolkit::Encoded{logo_bytes()},
        .width = toolkit::Length::fixed(size),
        .height = toolkit::Length::fixed(size),
        .radius = toolkit::Radius(size * 0.22f),
    };
}

} // namespace bv::ui
