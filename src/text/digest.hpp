#pragma once
// A 64-bit digest of texts and numbers: the same for the same inputs in every run and build
// (unlike std::hash), and cheap enough to compute for every row of a long list on every update.
//
// Inputs are taken eight bytes at a time; each step, state = xorshift((state ^ word) * odd), is a
// bijection of the state for a given word and of the word for a given state. So two inputs of the
// same shape that differ in one word always give different digests; only inputs that differ in
// several places can collide, with odds of about 2^-64.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace bv::text {

class Digest {
public:
    Digest& bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; size >= 8; p += 8, size -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            step(word);
        }
        if (size > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, size);
            step(word);
        }
        return *this;
    }

    // The length first, so that ("ab", "c") and ("a", "bc") differ.
    Digest& text(std::string_view s) {
        number(s.size());
        return bytes(s.data(), s.size());
    }

    // Any integer, flag or enumeration.
    template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) Digest& number(T value) {
        step(static_cast<std::uint64_t>(value));
        return *this;
    }

    std::uint64_t value() const { return state_; }

private:
    void step(std::uint64_t word) {
        state_ = (state_ ^ word) * 0x9E3779B97F4A7C15ull;
        state_ ^= state_ >> 32;
    }

    std::uint64_t state_ = 0xcbf29ce484222325ull;
};

} // namespace bv::text
