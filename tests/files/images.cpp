/*
 * Builds image files in memory for tests. encode hands an image to the toolkit's writer. The GIF
 * and PNG builders write the bytes themselves, using small helpers for little-endian and
 * big-endian integers, the PNG chunk CRC and literal-only LZW. gif_frames and gif_columns turn
 * colours into per-pixel palette indices for gif_of. interlaced_png reorders rows into Adam7
 * passes and compresses them with qCompress. png_header_only writes a valid signature and header,
 * followed by a data chunk whose zlib stream is cut short.
 */
#include "images.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include <algorithm>
#include <array>

namespace bv::test {
namespace {

// GIF integers are little-endian: 300 is written as 0x2C, then 0x01.
void put16le(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// PNG lengths and sizes are big-endian, most significant byte first.
void put32be(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// The CRC-32 that PNG uses, taken over the bytes from `from` to the end. The mask 0 - (crc & 1) is
// all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch.
std::uint32_t crc32(const Bytes& data, std::size_t from) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = from; i < data.size(); ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void png_chunk(Bytes& out, std::string_view type, const Bytes& body) {
    put32be(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    append(out, type);
    out.insert(out.end(), body.begin(), body.end());
    // The CRC covers the type and the body, not the length written before them.
    put32be(out, crc32(out, start));
}

// LZW codes of 9 bits with a clear code before the table could grow past them: valid GIF data
// that any decoder reads, without a real compressor.
Bytes lzw_literals(const std::vector<std::uint8_t>& indices) {
    // With a minimum code size of 8, the clear code is 256 and the end code is 257.
    constexpr unsigned clear = 256, end = 257, width = 9;
    Bytes out;
    std::uint32_t acc = 0;
    unsigned bits = 0;
    // Codes are packed least significant bit first. A clear code (256) into an empty accumulator
    // emits the byte 0x00 and leaves acc = 1 with 1 bit pending.
    auto put_code = [&](unsigned code) {
        acc |= code << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // A clear every 100 codes keeps the decoder's table below 512 entries (258 + 100), so
        // 9-bit codes always suffice.
        if (i % 100 == 0) put_code(clear);
        put_code(indices[i]);
    }
    put_code(end);
    // The leftover bits, fewer than 8, go out as a last byte padded with zeros.
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    return out;
}

} // namespace

Bytes encode(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100); // lossless for WebP
    // A format the writer lacks, or a failed write, gives empty Bytes.
    if (!writer.write(image)) return {};
    return Bytes(data.begin(), data.end());
}

namespace {

// A GIF of `width` by `height` with the palette `colours` and one frame per list of palette
// indices (one index per pixel, row by row).
Bytes gif_of(int width, int height, const std::vector<QRgb>& colours,
             const std::vector<std::vector<std::uint8_t>>& frames) {
    Bytes out;
    append(out, "GIF89a");
    put16le(out, static_cast<unsigned>(width));
    put16le(out, static_cast<unsigned>(height));
    out.push_back(0xF7); // global colour table of 256 entries
    out.push_back(0);
    out.push_back(0);
    for (unsigned i = 0; i < 256; ++i) {
        // Entries past the given colours pad the fixed 256-entry table with black; colours beyond
        // 256 are ignored.
        const QRgb c = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                    static_cast<std::uint8_t>(qBlue(c))});
    }
    if (frames.size() > 1) { // loop forever: an animation
        out.insert(out.end(), {0x21, 0xFF, 0x0B});
        append(out, "NETSCAPE2.0");
        out.insert(out.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
    }
    for (const auto& indices : frames) {
        out.insert(out.end(), {0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00}); // 100 ms
        out.push_back(0x2C);
        put16le(out, 0);
        put16le(out, 0);
        put16le(out, static_cast<unsigned>(width));
        put16le(out, static_cast<unsigned>(height));
        out.push_back(0);
        out.push_back(8); // minimum code size
        const Bytes data = lzw_literals(indices);
        // Image data goes out in sub-blocks of at most 255 bytes, each led by its length; 600
        // bytes become 255, 255 and 90. The zero byte after the loop ends the frame.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
    }
    // The trailer byte ends the file.
    out.push_back(0x3B);
    return out;
}

} // namespace

Bytes gif_frames(int width, int height, const std::vector<QRgb>& frames) {
    std::vector<std::vector<std::uint8_t>> indices;
    // Frame f fills every pixel with index f, so it shows colour frames[f]. The index is cast to
    // uint8, so a 257th frame would wrap to 0.
    for (std::size_t f = 0; f < frames.size(); ++f)
        indices.emplace_back(static_cast<std::size_t>(width) * height,
                             static_cast<std::uint8_t>(f));
    return gif_of(width, height, frames, indices);
}

Bytes gif_columns(int width, int height, QRgb even, QRgb odd) {
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(static_cast<std::uint8_t>(x % 2));
    return gif_of(width, height, {even, odd}, {indices});
}

Bytes interlaced_png(const QImage& image) {
    // RGB888 rows hold 3 bytes per pixel, which matches the 8-bit RGB header and the 3-byte copies
    // below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Bytes out;
    append(out, "\x89PNG\r\n\x1a\n");
    Bytes header;
    put32be(header, static_cast<std::uint32_t>(rgb.width()));
    put32be(header, static_cast<std::uint32_t>(rgb.height()));
    header.insert(header.end(), {8, 2, 0, 0, 1}); // 8-bit RGB, Adam7
    png_chunk(out, "IHDR", header);
    // The seven passes of Adam7, each a picture of its own rows (filter 0, none).
    struct Pass {
        int x, y, dx, dy;
    };
    constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray rows;
    for (const auto& p : passes) {
        // A pass with no pixels writes no rows. In a 4×4 image the second pass starts at x 4 and
        // is skipped.
        if (p.x >= rgb.width() || p.y >= rgb.height()) continue;
        for (int y = p.y; y < rgb.height(); y += p.dy) {
            // Each reduced row starts with its filter byte, 0.
            rows.append('\0');
            const uchar* line = rgb.constScanLine(y);
            for (int x = p.x; x < rgb.width(); x += p.dx)
                rows.append(reinterpret_cast<const char*>(line + 3 * x), 3);
        }
    }
    const QByteArray packed = qCompress(rows).mid(4); // without Qt's length prefix: zlib data
    png_chunk(out, "IDAT", Bytes(packed.begin(), packed.end()));
    png_chunk(out, "IEND", {});
    return out;
}

Bytes png_header_only(std::uint32_t width, std::uint32_t height, int depth) {
    Bytes out;
    append(out, "\x89PNG\r\n\x1a\n");
    Bytes header;
    put32be(header, width);
    put32be(header, height);
    header.insert(header.end(), {static_cast<std::uint8_t>(depth), 6, 0, 0, 0}); // RGBA
    png_chunk(out, "IHDR", header);
    // Some zeros, compressed (a few rows of a picture of sane width); the rest never comes.
    const std::size_t row = 1 + static_cast<std::size_t>(width) * 4 * (depth / 8);
    // For width 100 at depth 8, row = 1 + 100·4·1 = 401, so 1604 zero bytes are compressed; the 1
    // MiB cap bounds huge declared widths.
    const QByteArray rows(static_cast<qsizetype>(std::min<std::size_t>(row * 4, 1 << 20)), '\0');
    const QByteArray packed = qCompress(rows).mid(4); // without Qt's length prefix: zlib data
    // Dropping the last 8 bytes removes the zlib checksum and the tail of the deflate data. With
    // no IEND after it, a decoder runs out of data.
    png_chunk(out, "IDAT", Bytes(packed.begin(), packed.end() - 8)); // cut inside the stream
    return out;
}

} // namespace bv::test
