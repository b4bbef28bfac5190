/*
 * Defines JsonValue where nlohmann::json is complete, so the header can hold a unique_ptr to an
 * incomplete type. Copies allocate a fresh copy of the held value; moves hand the pointer over and
 * leave the source empty.
 */
#include "api/json_value.hpp"

#include <nlohmann/json.hpp>

namespace bv::api {

JsonValue::JsonValue() noexcept = default;
JsonValue::JsonValue(std::nullopt_t) noexcept {}
JsonValue::JsonValue(nlohmann::json value)
    : value_(std::make_unique<nlohmann::json>(std::move(value))) {}
JsonValue::JsonValue(const JsonValue& other)
    : value_(other.value_ ? std::make_unique<nlohmann::json>(*other.value_) : nullptr) {}
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other)
        value_ = other.value_ ? std::make_unique<nlohmann::json>(*other.value_) : nullptr;
    return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

void JsonValue::reset() noexcept { value_.reset(); }

bool operator==(const JsonValue& a, const JsonValue& b) {
    // Empty equals only empty; when both hold values, the values are compared.
    if (!a.value_ || !b.value_) return a.value_ == b.value_;
    return *a.value_ == *b.value_;
}

} // namespace bv::api
