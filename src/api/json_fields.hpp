#pragma once
// Reading the fields of one record from a JSON object, by the service's rules: required fields
// fail when absent or null, optional ones give none, defaulted ones keep their default when absent
// and fail on null, lenient lists drop the elements that do not read. Text only from strings,
// flags only from true or false, unsigned integers only from integer literals in range.
//
// A record read from the response text refuses its object when one of its own keys occurs twice
// in it. A record read from an already parsed value (an element of a lenient list and everything
// inside it) takes the last occurrence, as the parsed value would hold it.

#include "api/json_tree.hpp"
#include "api/records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv::api {

// Where one value is read: a node of a tree, and whether it is read as the response text.
struct JsonAt {
    const JsonTree& tree;
    JsonTree::Index index;
    bool from_text;

    JsonTree::Kind kind() const { return tree.kind(index); }
    bool is(JsonTree::Kind k) const { return tree.is(index, k); }
};

class Fields;

// One scalar or untyped value; false when the JSON kind or range does not fit.
bool read_value(JsonAt v, std::string& out);
bool read_value(JsonAt v, HeldText& out);
bool read_value(JsonAt v, bool& out);
bool read_value(JsonAt v, std::uint32_t& out);
bool read_value(JsonAt v, std::uint64_t& out);
bool read_value(JsonAt v, Json& out);
bool read_value(JsonAt v, Dropped& out);

// A record type: one that has `void read_fields(Fields&, T&)` naming its fields.
template <class T>
concept Record = requires(Fields& f, T& t) {
    read_fields(f, t);
};

// A nested record; false when the value is not an object or a field fails.
template <Record T>
bool read_value(JsonAt v, T& out);

// The lenient reading of a list field's value: null gives the empty list, an array gives its
// elements that read (each as an already parsed value), in their order; any other JSON kind is a
// failure of the enclosing record.
template <Record T>
std::optional<std::vector<T>> lossy_list(JsonAt v);

// A list gets room for all its objects at once, so it neither copies itself while it grows nor
// keeps up to twice the room it needs; unless that room would be more than this many times the
// list's own text (a list of "{}" is no list of records). The smallest record that reads,
// {"id":""}, takes 10 bytes of its list: a record of less than 100 bytes is always given room.
inline constexpr std::size_t most_list_room_per_byte = 10;

class Fields {
public:
    // `object` must be a JSON object. Its members are listed once, so each field is found
    // without scanning the object's text again.
    explicit Fields(JsonAt object) : object_(object) {
        object.tree.children(object.index, [this](JsonTree::Index key, JsonTree::Index value) {
            const auto plain = object_.tree.plain_text(key);
            const Member m{plain ? static_cast<JsonTree::Index>(plain->data() - object_.tree.data())
                                 : key,
                           plain ? static_cast<JsonTree::Index>(plain->size()) : escaped, value};
            if (count_ < few_.size()) {
                few_[count_++] = m;
                return;
            }
            if (all_.empty()) all_.assign(few_.begin(), few_.end());
            all_.push_back(m);
            ++count_;
        });
    }

    template <class T>
    void required(std::string_view key, T& out) {
        auto v = find(key);
        if (!v || v->is(JsonTree::Kind::Null) || !read_value(*v, out)) ok_ = false;
    }

    template <class T>
    void optional(std::string_view key, std::optional<T>& out) {
        auto v = find(key);
        if (!v || v->is(JsonTree::Kind::Null)) return;
        T value{};
        if (read_value(*v, value))
            out = std::move(value);
        else
            ok_ = false;
    }

    // The same for a value held apart, read in the place where it is kept.
    template <class T>
    void optional(std::string_view key, Held<T>& out) {
        auto v = find(key);
        if (!v || v->is(JsonTree::Kind::Null)) return;
        if (!read_value(*v, out.emplace())) {
            out.reset();
            ok_ = false;
        }
    }

    template <class T>
    void defaulted(std::string_view key, T& out) {
        auto v = find(key);
        if (!v) return;
        if (v->is(JsonTree::Kind::Null) || !read_value(*v, out)) ok_ = false;
    }

    // A lenient list: absent gives the empty list; otherwise as lossy_list.
    template <class T>
    void lenient(std::string_view key, std::vector<T>& out) {
        auto v = find(key);
        if (!v) return;
        if (auto list = lossy_list<T>(*v))
            out = std::move(*list);
        else
            ok_ = false;
    }

    bool ok() const { return ok_; }

private:
    // The value of an own key (its last occurrence), or none when absent. From the response text
    // a second occurrence fails the record.
    std::optional<JsonAt> find(std::string_view key) {
        std::optional<JsonTree::Index> found;
        const JsonTree& t = object_.tree;
        const Member* members = all_.empty() ? few_.data() : all_.data();
        for (const Member* m = members; m != members + count_; ++m) {
            const bool same = m->length == escaped
                                  ? t.text_equals(m->key, key)
                                  : std::string_view(t.data() + m->key, m->length) == key;
            if (!same) continue;
            if (found && object_.from_text) ok_ = false;
            found = m->value;
        }
        if (!found) return std::nullopt;
        return JsonAt{object_.tree, *found, object_.from_text};
    }

    // A key without escapes is kept as its bytes in the text; one with escapes by its position
    // (its opening quote), to be decoded when compared.
    static constexpr JsonTree::Index escaped = JsonTree::no_key;
    struct Member {
        JsonTree::Index key, length, value;
    };

    // The members in order: in place while there are few, since a record has a handful of fields
    // and is read by the thousand; all of them on the heap once there are more.
    JsonAt object_;
    std::array<Member, 16> few_;
    std::vector<Member> all_;
    std::size_t count_ = 0;
    bool ok_ = true;
};

template <Record T>
bool read_value(JsonAt v, T& out) {
    if (!v.is(JsonTree::Kind::Object)) return false;
    Fields fields(v);
    read_fields(fields, out);
    return fields.ok();
}

template <Record T>
std::optional<std::vector<T>> lossy_list(JsonAt v) {
    std::vector<T> out;
    if (v.is(JsonTree::Kind::Null)) return out;
    if (!v.is(JsonTree::Kind::Array)) return std::nullopt;
    std::size_t objects = 0, bytes = 0;
    v.tree.children(v.index, [&](JsonTree::Index, JsonTree::Index element) {
        if (v.tree.is(element, JsonTree::Kind::Object)) ++objects;
        bytes = element;
    });
    if (objects != 0 && objects * sizeof(T) <= most_list_room_per_byte * (bytes - v.index + 1))
        out.reserve(objects);
    v.tree.children(v.index, [&](JsonTree::Index, JsonTree::Index element) {
        const JsonAt at{v.tree, element, false};
        if (!at.is(JsonTree::Kind::Object)) return; // no record: dropped before one is made
        // Read in the place where it is kept, and taken back when it does not read.
        if (!read_value(at, out.emplace_back())) out.pop_back();
    });
    return out;
}

} // namespace bv::api
