#pragma once
// The size shown on attachment chips.

#include <cstdint>
#include <string>

namespace bv::ui {

// "512 B", "2 KB", "1.5 MB": steps of 1024, halves rounded to the even neighbour, and "." as the
// decimal point whatever the interface language.
std::string human_size(std::uint64_t bytes);

} // namespace bv::ui
