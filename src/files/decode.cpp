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
QSize fitted(QSize size) {
    const auto w = static_cast<std::uint32_t>(size.width());
    const auto h = static_cast<std::uint32_t>(size.height());
    if (w <= preview_max_side && h <= preview_max_side) return size;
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

// Whether the reader shrinks the picture while decoding it, so that the full-size picture is
// never held: JPEG decodes at a reduced size, and PNG reads row by row into the smaller picture,
// but only for pictures it decodes to 32 bits and not interlaced (an interlaced one needs all its
// rows before any is whole). Elsewhere (GIF and WebP too) the reader decodes the whole picture
// and would then scale it through a converted full-size copy.
bool shrinks_while_reading(std::string_view format, std::span<const std::uint8_t> bytes,
                           QImage::Format decoded) {
    if (format == "jpeg") return true;
    if (format != "png") return false;
    // The interlace method: the last byte of the header chunk, which the signature and the
    // chunk's length and type precede.
    constexpr std::size_t interlace_at = 8 + 8 + 12;
    if (bytes.size() <= interlace_at || bytes[interlace_at] != 0) return false;
    return decoded == QImage::Format_RGB32 || decoded == QImage::Format_ARGB32;
}

// `image` shrunk to `size` by averaging areas, without a second full-size copy. The toolkit's
// smooth scaling works on 32- and 64-bit pixels with alpha premultiplied and converts any other
// picture into a copy first: those already so, or made so in place, are scaled directly.
// Narrower pixels (grey, palette) would grow fourfold in that copy: their rows are converted one
// at a time and shrunk across, then the narrow picture of them is shrunk down.
QImage shrunk(QImage image, QSize size) {
    switch (image.format()) {
    case QImage::Format_ARGB32:
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        break;
    case QImage::Format_RGBA8888:
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
        break;
    case QImage::Format_RGBA64:
        image.convertTo(QImage::Format_RGBA64_Premultiplied);
        break;
    default:
        break;
    }
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    default:
        break;
    }
    const auto wide =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage narrow(size.width(), image.height(), wide);
    if (narrow.isNull()) return {};
    for (int y = 0; y < image.height(); ++y) {
        QImage row(image.constScanLine(y), image.width(), 1, image.bytesPerLine(), image.format());
        row.setColorTable(image.colorTable());
        const QImage across = row.convertToFormat(wide).scaled(
            size.width(), 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (across.isNull()) return {};
        std::memcpy(narrow.scanLine(y), across.constScanLine(0),
                    static_cast<std::size_t>(size.width()) * 4);
    }
    image = QImage(); // the full-size picture goes before the last step
    return narrow.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
    const QSize declared = reader.size();
    if (!within(declared, limits)) return std::nullopt;
    const QSize target = fitted(declared);
    if (target != declared && shrinks_while_reading(format, bytes, reader.imageFormat()))
        reader.setScaledSize(target);
    QImage image; // for an animation, the first frame
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    if (image.size() != target) {
        // Read whole: what it holds decides, within the same limits.
        if (!within(image.size(), limits)) return std::nullopt;
        const QSize size = fitted(image.size());
        if (size != image.size()) image = shrunk(std::move(image), size);
        if (image.isNull() || image.size() != size) return std::nullopt;
    }
    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull()) return std::nullopt;

    const auto width = static_cast<std::size_t>(image.width());
    const auto height = static_cast<std::size_t>(image.height());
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
