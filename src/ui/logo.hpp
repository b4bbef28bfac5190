#pragma once
// The product logo, embedded in the program (a 256 by 256 PNG with alpha).

#include "toolkit/element.hpp"

namespace bv::ui {

// The logo as an image `size` logical pixels square, its corners rounded by size * 0.22.
toolkit::Element logo(float size);

} // namespace bv::ui
