#pragma once
// The definitions of `Api::send` and `Api::call`, for the files that make calls: they read the
// answer with the JSON reader, which the client's other users need not compile.

#include "api/api.hpp"
#include "api/reader.hpp"

#include <new>
#include <optional>
#include <utility>

namespace bv::api {

template <class T>
Result<T> Api::send(Request request) const {
    auto body = exchange(std::move(request));
    if (!body) return std::unexpected(body.error());
    if (auto data = read_payload<T>(*body)) return std::move(*data);
    return std::unexpected(ApiError::of(ApiError::Kind::Invalid));
}

template <class T, class Build>
Result<T> Api::call(Build&& build) const {
    std::optional<Request> request;
    try {
        request.emplace(build());
    } catch (const std::bad_alloc&) {
        return std::unexpected(ApiError::of(ApiError::Kind::Network));
    }
    return send<T>(std::move(*request));
}

} // namespace bv::api
