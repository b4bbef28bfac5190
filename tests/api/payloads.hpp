#pragma once
// Answers of the service as the client's readers meet them, the ids of what they read, and the
// files a reply carries.

#include "files/outgoing.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bv::test {

// `data` inside the envelope of a successful answer.
inline std::string envelope(const std::string& data) {
    return R"({"success":true,"data":)" + data + "}";
}

// The ids of `list`, in order.
template <class T>
std::vector<std::string> ids(const std::vector<T>& list) {
    std::vector<std::string> out;
    for (const auto& e : list)
        out.push_back(e.id);
    return out;
}

// A file to send, its bytes from `bytes`.
inline files::Outgoing file(std::string name, std::string mime, const std::string& bytes) {
    return {std::move(name), std::move(mime),
            std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end())};
}

} // namespace bv::test
