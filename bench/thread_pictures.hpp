#pragma once
// What bench/memory and bench/pictures share: the pictures their scripts make, a thread's times as
// the service writes them, an image attachment's record, and the pause before a reading.

#include "harness/program.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace bv::bench {

// photo-N.png (a screenshot) for odd N, photo-N.jpg (a photo) for even N, as the scripts make them
// with ImageMagick outside this process, so that painting and encoding them leave nothing in its
// heap.
inline std::string picture_name(int n) {
    return "photo-" + std::to_string(n + 1) + (n % 2 == 0 ? ".png" : ".jpg");
}

inline bool picture_is_png(int n) {
    return n % 2 == 0;
}

// Picture `n` of the folder; at most `max_bytes`, since the stand-in's control calls take bodies
// up to 1 MiB, base64 included.
inline std::string read_picture(const std::filesystem::path& dir, int n, std::size_t max_bytes) {
    std::ifstream in(dir / picture_name(n), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) throw std::runtime_error("cannot read " + picture_name(n));
    if (bytes.empty()) throw std::runtime_error("no picture " + (dir / picture_name(n)).string());
    if (bytes.size() > max_bytes)
        throw std::runtime_error(picture_name(n) + " is too large for a control call (" +
                                 std::to_string(bytes.size()) + " bytes)");
    return bytes;
}

inline std::string iso_time(std::time_t t) {
    char text[32];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return text;
}

// An attachment record of picture `n`, `size` bytes, served at `path` of the stand-in.
inline nlohmann::json picture_attachment(const std::string& id, int n, std::size_t size,
                                         const std::string& base_url, const std::string& path) {
    const std::string name = picture_name(n);
    return {
        {"id", id},
        {"filename", name},
        {"originalName", name},
        {"mimeType", picture_is_png(n) ? "image/png" : "image/jpeg"},
        {"size", size},
        {"url", base_url + path},
        {"downloadUrl", base_url + path + "?download=1"},
    };
}

// Lets the window settle (layout, paint, freed memory) before a reading.
inline void settle(e2e::ProgramUnderTest& program) {
    using namespace std::chrono_literals;
    program.until([] { return false; }, 1500ms);
}

} // namespace bv::bench
