#pragma once
// Image files made at test time: encoded by the toolkit's writers, or written by hand where the
// toolkit has no writer (GIF) or a test needs a header that lies.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace bv::test {

using Bytes = std::vector<std::uint8_t>;

// `image` encoded as `format` ("png", "jpeg", "webp") at the best quality; empty on failure.
Bytes encode(const QImage& image, const char* format);

// A GIF of one frame per colour, each `width` by `height` and filled with that colour.
Bytes gif_frames(int width, int height, const std::vector<QRgb>& frames);

// A GIF of one frame whose columns take the two colours in turn, `even` first.
Bytes gif_columns(int width, int height, QRgb even, QRgb odd);

// `image` as an interlaced (Adam7) PNG of 8-bit RGB, which the toolkit's writer cannot make.
Bytes interlaced_png(const QImage& image);

// A PNG that declares `width` by `height` pixels of `depth`-bit RGBA but holds only a few rows of
// data and no end: the file a lying or cut-off download gives.
Bytes png_header_only(std::uint32_t width, std::uint32_t height, int depth);

} // namespace bv::test
