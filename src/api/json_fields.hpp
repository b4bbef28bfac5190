#pragma once
// Reading the fields of one record from a JSON object, by the service's rules: required fields
// fail when absent or null, optional ones give none, defaulted ones keep their default when absent
// and fail on null, lenient lists drop the elements that do not read. Text only from strings,
// flags only from true or false, unsigned integers only from integer literals in range.
//
// A record read from the response text carries its document, which refuses the object when one
// of the record's own keys occurred twice in it. A record read from an already parsed value (an
// element of a lenient list and everything inside it) carries none and sees the last occurrence.

#include "api/json_document.hpp"
#include "api/reader.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv::api {

class Fields;

// One scalar or untyped value; false when the JSON kind or range does not fit.
bool read_value(const Json& v, const JsonDocument* doc, std::string& out);
bool read_value(const Json& v, const JsonDocument* doc, bool& out);
bool read_value(const Json& v, const JsonDocument* doc, std::uint32_t& out);
bool read_value(const Json& v, const JsonDocument* doc, std::uint64_t& out);
bool read_value(const Json& v, const JsonDocument* doc, Json& out);

// A record type: one that has `void read_fields(Fields&, T&)` naming its fields.
template <class T>
concept Record = requires(Fields& f, T& t) {
    read_fields(f, t);
};

// A nested record; false when the value is not an object or a field fails.
template <Record T>
bool read_value(const Json& v, const JsonDocument* doc, T& out);

class Fields {
public:
    // `object` must be a JSON object; `doc` is its document when read from the response text.
    Fields(const Json& object, const JsonDocument* doc)
        : object_(*object.get_ptr<const Json::object_t*>()), doc_(doc),
          repeated_(doc != nullptr ? doc->repeated_keys(object) : nullptr) {}

    template <class T>
    void required(std::string_view key, T& out) {
        const Json* v = find(key);
        if (v == nullptr || v->is_null() || !read_value(*v, doc_, out)) ok_ = false;
    }

    template <class T>
    void optional(std::string_view key, std::optional<T>& out) {
        const Json* v = find(key);
        if (v == nullptr || v->is_null()) return;
        T value{};
        if (read_value(*v, doc_, value))
            out = std::move(value);
        else
            ok_ = false;
    }

    template <class T>
    void defaulted(std::string_view key, T& out) {
        const Json* v = find(key);
        if (v == nullptr) return;
        if (v->is_null() || !read_value(*v, doc_, out)) ok_ = false;
    }

    // A lenient list: absent or null gives the empty list; see lossy_vec.
    template <class T>
    void lenient(std::string_view key, std::vector<T>& out);

    bool ok() const { return ok_; }

private:
    // The value of an own key, or null when absent; a key repeated in text fails the record.
    const Json* find(std::string_view key) {
        if (repeated_ != nullptr) {
            for (const auto& k : *repeated_)
                if (k == key) ok_ = false;
        }
        auto it = object_.find(key);
        return it == object_.end() ? nullptr : &it->second;
    }

    const Json::object_t& object_;
    const JsonDocument* doc_;
    const std::vector<std::string>* repeated_;
    bool ok_ = true;
};

template <Record T>
bool read_value(const Json& v, const JsonDocument* doc, T& out) {
    if (!v.is_object()) return false;
    Fields fields(v, doc);
    read_fields(fields, out);
    return fields.ok();
}

// The lenient reading of a list field's value: null gives the empty list, an array gives its
// elements that read (each from the already parsed value, so a repeated key takes its last
// occurrence), in their order; any other JSON kind is a failure of the enclosing record.
template <class T>
std::optional<std::vector<T>> lossy_vec(const Json& value) {
    std::vector<T> out;
    if (value.is_null()) return out;
    const auto* elements = value.get_ptr<const Json::array_t*>();
    if (elements == nullptr) return std::nullopt;
    out.reserve(elements->size());
    for (const Json& element : *elements) {
        T record{};
        if (read_value(element, nullptr, record)) out.push_back(std::move(record));
    }
    return out;
}

template <class T>
void Fields::lenient(std::string_view key, std::vector<T>& out) {
    const Json* v = find(key);
    if (v == nullptr) return;
    if (auto list = lossy_vec<T>(*v))
        out = std::move(*list);
    else
        ok_ = false;
}

} // namespace bv::api
