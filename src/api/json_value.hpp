#pragma once
// A JSON value kept as the service sent it, behind a pointer, so that the records holding one
// need only the JSON library's declarations: its definitions cost every file that includes them
// more than a second of template work. It behaves like std::optional<nlohmann::json>: empty or
// holding a value, copies copy the value, equality compares values; `*` and `->` reach the value
// (include <nlohmann/json.hpp> to use it).

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

namespace bv::api {

class JsonValue {
public:
    JsonValue() noexcept;
    JsonValue(std::nullopt_t) noexcept;  // NOLINT(google-explicit-constructor): like optional
    JsonValue(nlohmann::json value);     // NOLINT(google-explicit-constructor): like optional
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    bool has_value() const noexcept { return value_ != nullptr; }
    void reset() noexcept;
    explicit operator bool() const noexcept { return has_value(); }
    nlohmann::json& operator*() { return *value_.get(); }
    const nlohmann::json& operator*() const { return *value_.get(); }
    nlohmann::json* operator->() { return value_.get(); }
    const nlohmann::json* operator->() const { return value_.get(); }

    friend bool operator==(const JsonValue& a, const JsonValue& b);
    // Compares with std::optional<nlohmann::json> as two optionals compare: empty equals nullopt.
    // (The optional's own operator would find an empty value unequal to nullopt.)
    template <class T>
    friend bool operator==(const JsonValue& a, const std::optional<T>& b) {
        return a.has_value() == b.has_value() && (!b || *a == *b);
    }

private:
    std::unique_ptr<nlohmann::json> value_;
};

} // namespace bv::api
