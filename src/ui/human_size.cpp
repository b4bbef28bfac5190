#include "ui/human_size.hpp"

#include <charconv>

namespace bv::ui {
namespace {

// Fixed-point text of `value` with `decimals` digits after the point: correctly rounded, halves
// to even, and free of the C locale (which could make the point a comma).
std::string fixed(double value, int decimals) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string();
}

} // namespace

std::string human_size(std::uint64_t bytes) {
    constexpr std::uint64_t kib = 1024, mib = 1024 * 1024;
    if (bytes < kib) return std::to_string(bytes) + " B";
    if (bytes < mib) return fixed(static_cast<double>(bytes) / kib, 0) + " KB";
    return fixed(static_cast<double>(bytes) / mib, 1) + " MB";
}

} // namespace bv::ui
