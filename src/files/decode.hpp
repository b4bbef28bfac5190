#pragma once
// Decoding a downloaded image attachment into a preview. Blocking: run it on a worker thread.

#include "files/preview.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace bv::files {

// The largest image a preview is made of, and the memory its decoding may take.
struct DecodeLimits {
    std::uint32_t max_width = 8000;
    std::uint32_t max_height = 8000;
    std::uint64_t max_memory = 256ull * 1024 * 1024;
};

// The picture in `bytes` (PNG, JPEG, GIF's first frame, WebP; the format is told by the content),
// scaled down to fit 640 by 640 keeping its aspect ratio, as 8-bit RGBA; none when the bytes are
// no image, are damaged, or break a limit.
std::optional<Preview> decode_preview(std::span<const std::uint8_t> bytes,
                                      const DecodeLimits& limits = {});

} // namespace bv::files
