#include "api/json_document.hpp"

#include <algorithm>
#include <utility>

namespace bv::api {

// The SAX handler that builds the tree. Unlike a plain DOM parse it sees every occurrence of a
// key, so it can note which ones were repeated before the tree keeps only the last.
class JsonTreeBuilder {
public:
    explicit JsonTreeBuilder(JsonDocument& doc) : doc_(doc) {}

    bool null() { return place(nullptr) != nullptr; }
    bool boolean(bool v) { return place(v) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return place(v) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return place(v) != nullptr; }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return place(v) != nullptr; }
    bool string(Json::string_t& v) { return place(std::move(v)) != nullptr; }
    bool binary(Json::binary_t&) { return false; } // never produced by JSON text

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name) {
        auto& object = *open_.back()->get_ptr<Json::object_t*>();
        auto [it, inserted] = object.try_emplace(std::move(name));
        if (!inserted) {
            auto& keys = doc_.repeated_[&object];
            if (std::find(keys.begin(), keys.end(), it->first) == keys.end())
                keys.push_back(it->first);
            doc_.displaced_.push_back(std::move(it->second));
            it->second = nullptr;
        }
        slot_ = &it->second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    // Puts a value where the parse stands: the root, the next element of an array, or the value
    // of the key just read.
    template <class V>
    Json* place(V&& v) {
        if (open_.empty()) {
            doc_.root_ = Json(std::forward<V>(v));
            return &doc_.root_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            auto& array = *container.get_ptr<Json::array_t*>();
            array.emplace_back(std::forward<V>(v));
            return &array.back();
        }
        *slot_ = Json(std::forward<V>(v));
        return slot_;
    }

    bool open(Json::value_t kind) {
        if (open_.size() >= JsonDocument::max_depth) return false;
        Json* v = place(kind);
        open_.push_back(v);
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    JsonDocument& doc_;
    std::vector<Json*> open_; // the containers being filled, innermost last
    Json* slot_ = nullptr;    // the value of the key read last
};

std::optional<JsonDocument> JsonDocument::parse(std::string_view text) {
    // The parser would skip a UTF-8 byte-order mark silently and take a NUL byte for the end of
    // the input; neither belongs in a JSON text, and nothing may follow the value.
    if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    try {
        JsonDocument doc;
        JsonTreeBuilder builder(doc);
        if (!Json::sax_parse(text.data(), text.data() + text.size(), &builder,
                             Json::input_format_t::json, /*strict=*/true))
            return std::nullopt;
        return doc;
    } catch (...) { // allocation failure or anything else inside the parser: unreadable
        return std::nullopt;
    }
}

const std::vector<std::string>* JsonDocument::repeated_keys(const Json& object) const {
    if (repeated_.empty()) return nullptr;
    const auto* map = object.get_ptr<const Json::object_t*>();
    if (map == nullptr) return nullptr;
    auto it = repeated_.find(map);
    return it == repeated_.end() ? nullptr : &it->second;
}

} // namespace bv::api
