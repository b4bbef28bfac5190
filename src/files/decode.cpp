#include "files/decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>

namespace bv::files {
namespace {

// The format named by the data's signature. Only the four formats of attachments are handed to
// a decoder, so a damaged or hostile file never reaches the parsers of other formats.
const char* format_of(std::span<const std::uint8_t> bytes) {
    auto starts_with = [&](std::size_t at, std::string_view magic) {
        return bytes.size() >= at + magic.size() &&
               std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
    };
    if (starts_with(0, "\x89PNG\r\n\x1a\n")) return "png";
    if (starts_with(0, "\xFF\xD8\xFF")) return "jpeg";
    if (starts_with(0, "GIF87a") || starts_with(0, "GIF89a")) return "gif";
    if (starts_with(0, "RIFF") && starts_with(8, "WEBP")) return "webp";
    return nullptr;
}

// The size that fits `w` by `h` into the preview box keeping the aspect ratio; the rounding is
// ours, not the toolkit's, so every platform gives the same size.
QSize fitted(std::uint32_t w, std::uint32_t h) {
    if (w <= preview_max_side && h <= preview_max_side)
        return QSize(static_cast<int>(w), static_cast<int>(h));
    const double side = preview_max_side;
    const double r = std::min(side / w, side / h);
    auto scale = [r](std::uint32_t n) { return std::max(1L, std::lround(n * r)); };
    return QSize(static_cast<int>(scale(w)), static_cast<int>(scale(h)));
}

bool within(const QSize& size, const DecodeLimits& limits) {
    return size.width() > 0 && size.height() > 0 &&
           static_cast<std::uint32_t>(size.width()) <= limits.max_width &&
           static_cast<std::uint32_t>(size.height()) <= limits.max_height;
}

std::optional<Preview> decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    const char* format = format_of(bytes);
    if (!format || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    // The reader only reads; the bytes are not copied.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer device(&data);
    if (!device.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&device, format);
    // The toolkit's limit is in whole MiB, and 0 would lift it: round down, never below 1.
    reader.setAllocationLimit(
        static_cast<int>(std::clamp<std::uint64_t>(limits.max_memory >> 20, 1, 1 << 20)));
    // The declared size decides before a single pixel is decoded.
    if (!within(reader.size(), limits)) return std::nullopt;
    QImage image; // for an animation, the first frame
    if (!reader.read(&image) || image.isNull() || !within(image.size(), limits))
        return std::nullopt;

    const QSize size = fitted(image.width(), image.height());
    if (size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull() || image.size() != size) return std::nullopt;

    const auto width = static_cast<std::size_t>(size.width());
    const auto height = static_cast<std::size_t>(size.height());
    std::vector<std::uint8_t> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + y * width * 4, image.constScanLine(static_cast<int>(y)),
                    width * 4);
    return Preview{.width = static_cast<std::uint32_t>(width),
                   .height = static_cast<std::uint32_t>(height),
                   .pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels))};
}

} // namespace

std::optional<Preview> decode_preview(std::span<const std::uint8_t> bytes,
                                      const DecodeLimits& limits) {
    // One decode at a time: each may hold a full-size picture of up to the memory limit, and a
    // thread opened with many images would otherwise hold all of them at once.
    static std::mutex one_at_a_time;
#if defined(__GLIBC__)
    // A full-size picture is a buffer of several MiB. glibc raises its mmap threshold to the
    // first such buffer freed and from then on serves the next ones from the pool thread's
    // arena, which keeps them resident after they are freed: ten pictures opened would stay in
    // memory. A fixed threshold gives every large buffer back to the system when it is freed.
    static std::once_flag fixed_threshold;
    std::call_once(fixed_threshold, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
#endif
    const std::lock_guard lock(one_at_a_time);
    try {
        return decode(bytes, limits);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace bv::files
