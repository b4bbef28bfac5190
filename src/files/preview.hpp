#pragma once
// An image attachment decoded for showing inside the thread.

#include <cstdint>
#include <memory>
#include <vector>

namespace bv::files {

// The longest side a preview is scaled down to.
inline constexpr std::uint32_t preview_max_side = 640;

struct Preview {
    std::uint32_t width = 0;  // at most preview_max_side
    std::uint32_t height = 0; // at most preview_max_side
    // 8-bit RGBA, 4 * width * height bytes; one immutable buffer shared by every copy.
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;

    friend bool operator==(const Preview& a, const Preview& b) {
        return a.width == b.width && a.height == b.height &&
               (a.pixels == b.pixels || (a.pixels && b.pixels && *a.pixels == *b.pixels));
    }
};

} // namespace bv::files
