#pragma once
// A 64-bit FNV-1a digest of texts and numbers: the same for the same inputs in every run and
// build (unlike std::hash), and cheap enough to compute for every row of a long list.

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace bv::text {

class Digest {
public:
    Digest& bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            state_ ^= p[i];
            state_ *= 0x100000001b3ull;
        }
        return *this;
    }

    // The length first, so that ("ab", "c") and ("a", "bc") differ.
    Digest& text(std::string_view s) {
        number(s.size());
        return bytes(s.data(), s.size());
    }

    // Any integer, flag or enumeration, as eight little-endian bytes.
    template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) Digest& number(T value) {
        auto wide = static_cast<std::uint64_t>(value);
        unsigned char encoded[8];
        for (auto& b : encoded) {
            b = static_cast<unsigned char>(wide & 0xFF);
            wide >>= 8;
        }
        return bytes(encoded, sizeof encoded);
    }

    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = 0xcbf29ce484222325ull;
};

} // namespace bv::text
