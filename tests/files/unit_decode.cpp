// The preview decoder over real image files made at test time.

#include "files/decode.hpp"
#include "images.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace bv::files {
namespace {

using test::Bytes;

// Every pixel gets the same colour, so any pixel of a correct preview can be compared with it.
// ARGB32 is the default, and other formats serve the depth tests.
QImage filled(int width, int height, QColor colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// Channels are ints rather than bytes, so near can subtract them without wrapping.
struct Rgba {
    int r, g, b, a;
};

// Pixels are four bytes each, in R, G, B, A order, row after row with no padding. For x 31 and y
// 15 in a 32-wide preview the offset is (15 × 32 + 31) × 4 = 2044. The y is widened to size_t
// before multiplying, so large previews do not overflow 32 bits. Callers pass coordinates inside
// the preview.
Rgba pixel(const Preview& preview, std::uint32_t x, std::uint32_t y) {
    const auto at = (static_cast<std::size_t>(y) * preview.width + x) * 4;
    const auto& p = *preview.pixels;
    return {p[at], p[at + 1], p[at + 2], p[at + 3]};
}

// Lossy formats may move a channel by a few steps.
::testing::AssertionResult near(Rgba got, Rgba want, int tolerance) {
    // A channel is off when it differs by more than tolerance. Tolerance 0 therefore demands
    // equality, and 6 lets 194 pass for 200.
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
        return ::testing::AssertionFailure()
               << "got " << got.r << "," << got.g << "," << got.b << "," << got.a << " want "
               << want.r << "," << want.g << "," << want.b << "," << want.a;
    return ::testing::AssertionSuccess();
}

// The buffer must exist and hold exactly width × height × 4 bytes, which is the layout pixel reads
// from.
void expect_well_formed(const Preview& preview, const std::string& name) {
    ASSERT_TRUE(preview.pixels) << name;
    EXPECT_EQ(preview.pixels->size(), std::size_t{preview.width} * preview.height * 4) << name;
}

// The longer side is scaled to 640 and the shorter by the same factor, rounded to nearest with
// halves away from zero and never below 1. For example, 1000 × 500 gives 640 × 320, and 100 × 3000
// gives 100 × 640 / 3000 = 21.3, so 21. Pictures within 640 keep their size, while 9000 wide or
// 8001 tall give no preview. The bottom-right pixel must stay pure green, so the shrink may not
// add a dark or transparent edge.
TEST(DecodePreview, FitsTheBoxWithItsOwnRounding) {
    struct Case {
        int width, height;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> want;
    };
    const Case cases[] = {
        {1000, 500, {{640, 320}}},  {641, 1, {{640, 1}}},     {640, 640, {{640, 640}}},
        {100, 3000, {{21, 640}}},   {1, 1, {{1, 1}}},         {300, 200, {{300, 200}}},
        {8000, 10, {{640, 1}}},     // 0.8 rounds up: never below 1
        {3000, 1001, {{640, 214}}}, // 213.55: rounded, not cut
        {1280, 5, {{640, 3}}},      // 2.5: a half goes away from zero
        {9000, 10, std::nullopt},   {10, 8001, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        // Each case encodes a fresh PNG of the exact size, so the decoder works from real declared
        // dimensions.
        const Bytes png = test::encode(filled(c.width, c.height, Qt::green), "png");
        ASSERT_FALSE(png.empty()) << name;
        const auto preview = decode_preview(png);
        // A case with no expected size wants no preview at all, and nothing else of it is checked.
        if (!c.want) {
            EXPECT_FALSE(preview) << name;
            continue;
        }
        ASSERT_TRUE(preview) << name;
        EXPECT_EQ(preview->width, c.want->first) << name;
        EXPECT_EQ(preview->height, c.want->second) << name;
        expect_well_formed(*preview, name);
        EXPECT_TRUE(
            near(pixel(*preview, preview->width - 1, preview->height - 1), {0, 255, 0, 255}, 0))
            << name;
    }
}

// All cases are 32 × 16, within 640, so nothing is shrunk and the last pixel must keep the source
// colour. That holds exactly for lossless formats and within 6 steps for JPEG and WebP.
TEST(DecodePreview, ReadsEachFormatFromItsContent) {
    const QImage red = filled(32, 16, QColor(200, 30, 40));
    struct Case {
        std::string name;
        Bytes bytes;
        int tolerance;
    };
    const Case cases[] = {
        {"png", test::encode(red, "png"), 0},
        {"jpeg", test::encode(red, "jpeg"), 6},
        {"webp", test::encode(red, "webp"), 6},
        {"gif", test::gif_frames(32, 16, {qRgb(200, 30, 40)}), 0},
        // The first frame of an animation; the second is blue.
        {"animated gif", test::gif_frames(32, 16, {qRgb(200, 30, 40), qRgb(0, 0, 255)}), 0},
        // Nothing but the content tells the format: a PNG sent as "image/jpeg" decodes.
        {"png announced as jpeg", test::encode(red, "png"), 0},
    };
    for (const auto& c : cases) {
        // An empty encoding means this Qt has no writer for the format, which this failure tells
        // apart from a decoder fault.
        ASSERT_FALSE(c.bytes.empty()) << c.name << ": no writer";
        // Only the bytes are passed, so the format can come from nothing but their content.
        const auto preview = decode_preview(c.bytes);
        ASSERT_TRUE(preview) << c.name;
        EXPECT_EQ(preview->width, 32u) << c.name;
        EXPECT_EQ(preview->height, 16u) << c.name;
        expect_well_formed(*preview, c.name);
        EXPECT_TRUE(near(pixel(*preview, 31, 15), {200, 30, 40, 255}, c.tolerance)) << c.name;
    }
}

// Each source is a 4 × 4 PNG in a different pixel format, and each must come out as 8-bit straight
// RGBA. In the 16-bit case 0x8000 / 257 is 127.5 and 0x4000 / 257 is 63.75, hence 128 and 64
// within tolerance 1. Premultiplied output would turn the half-transparent red into about 128
// instead of 255.
TEST(DecodePreview, ConvertsEveryDepthToEightBitRgba) {
    QImage translucent = filled(4, 4, QColor(255, 0, 0, 128));
    QImage wide(4, 4, QImage::Format_RGBA64);
    wide.fill(QColor::fromRgba64(0x8000, 0x4000, 0xFFFF, 0xFFFF));
    QImage indexed(4, 4, QImage::Format_Indexed8);
    // A one-entry palette with every index 0 makes every pixel (10, 20, 30).
    indexed.setColorTable({qRgb(10, 20, 30)});
    indexed.fill(0);
    struct Case {
        std::string name;
        QImage image;
        Rgba want;
    };
    const Case cases[] = {
        {"grey", filled(4, 4, QColor(77, 77, 77), QImage::Format_Grayscale8), {77, 77, 77, 255}},
        {"16-bit grey",
         filled(4, 4, QColor(77, 77, 77), QImage::Format_Grayscale16),
         {77, 77, 77, 255}},
        {"16-bit colour", wide, {128, 64, 255, 255}},
        {"indexed", indexed, {10, 20, 30, 255}},
        {"alpha kept, not premultiplied", translucent, {255, 0, 0, 128}},
    };
    for (const auto& c : cases) {
        const Bytes png = test::encode(c.image, "png");
        ASSERT_FALSE(png.empty()) << c.name;
        const auto preview = decode_preview(png);
        ASSERT_TRUE(preview) << c.name;
        expect_well_formed(*preview, c.name);
        EXPECT_TRUE(near(pixel(*preview, 3, 3), c.want, 1)) << c.name;
    }
}

TEST(DecodePreview, ShrinksByAveragingAreas) {
    // Columns alternately dark and light: halving the width averages each pair to the middle,
    // where picking pixels would keep one or the other. Each way a picture is shrunk: while
    // reading (PNG of 32 bits, JPEG), and after reading it whole (interlaced PNG, grey, palette,
    // translucent, GIF, WebP).
    const auto stripes = [](QImage::Format format, QRgb dark, QRgb light) {
        // 1280 is exactly twice 640, so each output column covers one dark and one light source
        // column, and the 4 rows shrink to 2.
        QImage image(1280, 4, format);
        // A palette image stores indices, so dark is entry 0, light is entry 1 and each pixel is
        // set to x % 2.
        if (format == QImage::Format_Indexed8) image.setColorTable({dark, light});
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                if (format == QImage::Format_Indexed8)
                    image.setPixel(x, y, x % 2);
                else
                    image.setPixelColor(x, y, QColor::fromRgba(x % 2 ? light : dark));
            }
        return image;
    };
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    struct Case {
        std::string name;
        Bytes bytes;
        Rgba want;
        int tolerance;
    };
    // Averaging 0 and 255 gives 127.5, hence 128 within 3. The palette's blue 200 and 255 average
    // to 227.5, hence 228. The translucent stripes average alpha 255 and 0 to about 128 while red
    // stays 255. JPEG and WebP blur the stripes, so they get 12.
    const Case cases[] = {
        {"png",
         test::encode(stripes(QImage::Format_RGB32, black, white), "png"),
         {128, 128, 128, 255},
         3},
        {"interlaced png",
         test::interlaced_png(stripes(QImage::Format_RGB32, black, white)),
         {128, 128, 128, 255},
         3},
        {"translucent png",
         test::encode(stripes(QImage::Format_ARGB32, qRgba(255, 0, 0, 255), qRgba(255, 0, 0, 0)),
                      "png"),
         {255, 0, 0, 128},
         3},
        {"grey png",
         test::encode(stripes(QImage::Format_Grayscale8, black, white), "png"),
         {128, 128, 128, 255},
         3},
        {"palette png",
         test::encode(stripes(QImage::Format_Indexed8, qRgb(0, 0, 200), white), "png"),
         {128, 128, 228, 255},
         3},
        {"16-bit png",
         test::encode(stripes(QImage::Format_RGBA64, black, white), "png"),
         {128, 128, 128, 255},
         3},
        {"jpeg",
         test::encode(stripes(QImage::Format_RGB32, black, white), "jpeg"),
         {128, 128, 128, 255},
         12},
        {"webp",
         test::encode(stripes(QImage::Format_RGB32, black, white), "webp"),
         {128, 128, 128, 255},
         12},
        {"gif", test::gif_columns(1280, 4, black, white), {128, 128, 128, 255}, 3},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name << ": no writer";
        const auto preview = decode_preview(c.bytes);
        ASSERT_TRUE(preview) << c.name;
        ASSERT_EQ(preview->width, 640u) << c.name;
        ASSERT_EQ(preview->height, 2u) << c.name;
        expect_well_formed(*preview, c.name);
        // Columns 0, 320 and 639 cover both edges and the middle of the last row. A shrink that
        // dropped or shifted columns would show pure dark or light there.
        for (std::uint32_t x : {0u, 320u, 639u})
            EXPECT_TRUE(near(pixel(*preview, x, 1), c.want, c.tolerance))
                << c.name << ", column " << x;
    }
}

// Every case must give no preview: empty or text input, truncated files, bare signatures, a
// signature followed by text, and PNG headers declaring sizes or memory past the limits.
TEST(DecodePreview, RefusesWhatIsNoImageOrBreaksALimit) {
    const Bytes png = test::encode(filled(300, 200, Qt::blue), "png");
    // The half-file case only means something when the PNG reaches well past its 8-byte signature.
    ASSERT_GT(png.size(), 100u);
    const Bytes gif = test::gif_frames(40, 40, {qRgb(1, 2, 3)});
    const std::string text = "This is a text file, not a picture, whatever its name says.";
    struct Case {
        std::string name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", Bytes(text.begin(), text.end())},
        {"png signature alone", Bytes(png.begin(), png.begin() + 8)},
        {"png cut in half", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"png signature before text",
         [&] {
             // A real PNG signature followed by text shows that matching the signature alone is
             // not enough to decode.
             const std::string lie = std::string(png.begin(), png.begin() + 8) + text;
             return Bytes(lie.begin(), lie.end());
         }()},
        {"gif cut after its header", Bytes(gif.begin(), gif.begin() + 30)},
        {"jpeg signature alone", {0xFF, 0xD8, 0xFF, 0xE0}},
        {"webp signature alone", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}},
        // Declared sizes far past the limits: refused from the header, before any decoding.
        {"declares 100000 by 100000", test::png_header_only(100000, 100000, 8)},
        {"declares 2^31-1 wide", test::png_header_only(0x7FFFFFFF, 1, 8)},
        // Within 8000 by 8000, but 16-bit samples need 512 MiB: the memory limit refuses it.
        {"declares 8000 by 8000 at 16 bits", test::png_header_only(8000, 8000, 16)},
        // Within every limit; the data ends after a few rows.
        {"declares 8000 by 8000 and is cut off", test::png_header_only(8000, 8000, 8)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decode_preview(c.bytes)) << c.name;
}

TEST(DecodePreview, AppliesTheLimitsItIsGiven) {
    // 2000 by 1000 takes about 8 MiB decoded whole, as an interlaced PNG is: fine by default,
    // refused under a 4 MiB limit. The same picture not interlaced is shrunk row by row while it
    // is read, which never takes that much.
    const Bytes interlaced = test::interlaced_png(filled(2000, 1000, Qt::red));
    ASSERT_TRUE(decode_preview(interlaced));
    // 4ull << 20 is 4 MiB, or 4194304 bytes, which is under the 2000 × 1000 × 4 = 8000000 bytes a
    // whole decode takes.
    EXPECT_FALSE(decode_preview(interlaced, {.max_memory = 4ull << 20}));
    const Bytes png = test::encode(filled(2000, 1000, Qt::red), "png");
    EXPECT_TRUE(decode_preview(png, {.max_memory = 4ull << 20}));
    // Width and height limits are inclusive: 1999 or 999 refuse the 2000 × 1000 picture, while
    // exactly 2000 and 1000 accept it.
    EXPECT_FALSE(decode_preview(png, {.max_width = 1999}));
    EXPECT_FALSE(decode_preview(png, {.max_height = 999}));
    EXPECT_TRUE(decode_preview(png, {.max_width = 2000, .max_height = 1000}));
}

// A std::thread with no Qt event loop must be able to decode. The test joins before reading
// preview, so the worker's write has finished.
TEST(DecodePreview, RunsOnAPlainWorkerThread) {
    const Bytes jpeg = test::encode(filled(1000, 500, Qt::white), "jpeg");
    std::optional<Preview> preview;
    std::thread worker([&] { preview = decode_preview(jpeg); });
    worker.join();
    ASSERT_TRUE(preview);
    // 1000 × 500 scales by 640 / 1000 to 640 × 320.
    EXPECT_EQ(preview->width, 640u);
    EXPECT_EQ(preview->height, 320u);
}

} // namespace
} // namespace bv::files
