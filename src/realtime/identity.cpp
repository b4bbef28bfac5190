#include "realtime/event.hpp"
#include "realtime/queue.hpp"

#include <cstdint>
#include <string_view>

namespace bv::realtime {

namespace {

// FNV-1a over 64 bits: stable across runs and builds, unlike std::hash.
struct Fnv {
    std::uint64_t state = 0xcbf29ce484222325ull;

    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            state ^= p[i];
            state *= 0x100000001b3ull;
        }
    }

    // The length first, so that ("ab", "c") and ("a", "bc") differ.
    void text(std::string_view s) {
        auto length = static_cast<std::uint64_t>(s.size());
        unsigned char encoded[8];
        for (auto& b : encoded) {
            b = static_cast<unsigned char>(length & 0xFF);
            length >>= 8;
        }
        bytes(encoded, sizeof encoded);
        bytes(s.data(), s.size());
    }
};

} // namespace

std::size_t hash(const Identity& identity) {
    Fnv fnv;
    fnv.text(identity.base_url);
    fnv.text(identity.token);
    fnv.text(identity.agent_id);
    fnv.text(identity.tenant_id);
    return static_cast<std::size_t>(fnv.state);
}

void Commands::send(Command command) const {
    if (queue_) queue_->push(std::move(command));
}

} // namespace bv::realtime
