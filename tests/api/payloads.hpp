#pragma once
// Answers of the service as the client's readers meet them, and the ids of what they read.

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

} // namespace bv::test
