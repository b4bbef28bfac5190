#include "api/http_json.hpp"

#include <nlohmann/json.hpp>

namespace bv::api {

std::string compact_object(std::initializer_list<JsonMember> members) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : members)
        object[std::string(key)] = std::string(value);
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace bv::api
