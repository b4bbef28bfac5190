#pragma once
// A file picked for sending with the next reply.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bv::files {

struct Outgoing {
    std::string name; // file name, sent as the part's file name
    std::string mime; // MIME type, sent as the part's Content-Type
    // The file's bytes: one immutable buffer shared by every copy.
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;

    friend bool operator==(const Outgoing& a, const Outgoing& b) {
        return a.name == b.name && a.mime == b.mime &&
               (a.bytes == b.bytes || (a.bytes && b.bytes && *a.bytes == *b.bytes));
    }
};

} // namespace bv::files
