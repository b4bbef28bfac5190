#include "api/api.hpp"

#include "api/http_json.hpp"
#include "api/sending.hpp"
#include "text/ascii.hpp"

namespace bv::api {

namespace {

bool is_agent_role(const std::optional<std::string>& role) {
    return role && text::equals_ascii_ignoring_case(*role, "AGENT");
}

std::optional<std::string> tenant_id_of(const std::optional<Tenant>& tenant) {
    if (!tenant) return std::nullopt;
    return tenant->id;
}

} // namespace

Result<Session> session_for(std::string token, User user, std::optional<std::string> tenant_id) {
    // The role comes first: someone who is no agent is told so even without a tenant.
    if (!is_agent_role(user.role)) return std::unexpected(ApiError::of(ApiError::Kind::NotAgent));
    if (!tenant_id) tenant_id = user.tenant_id;
    if (!tenant_id) return std::unexpected(ApiError::of(ApiError::Kind::Invalid));
    return Session{std::move(token), std::move(user), std::move(*tenant_id)};
}

Result<Session> Api::login(std::string_view email, std::string_view password) const {
    // The body, which holds the password, is made last: nothing that could fail comes after it.
    auto data = call<LoginData>([&] {
        return Request{"POST", base_url_ + "/api/auth/login", std::nullopt,
                       Request::Json{compact_object({{"email", email}, {"password", password}})}};
    });
    if (!data) {
        const auto error = data.error();
        if (error.kind == ApiError::Kind::Unauthorized || error == ApiError::http(400))
            return std::unexpected(ApiError::of(ApiError::Kind::BadCredentials));
        return std::unexpected(error);
    }
    if (!data->token) return std::unexpected(ApiError::of(ApiError::Kind::Invalid));
    return session_for(std::move(*data->token), std::move(data->user), tenant_id_of(data->tenant));
}

Result<Session> Api::restore(std::string_view token) const {
    auto data = call<MeData>([&] {
        return Request{"GET", base_url_ + "/api/auth/me", std::string(token), {}};
    });
    if (!data) return std::unexpected(data.error());
    try {
        return session_for(std::string(token), std::move(data->user), tenant_id_of(data->tenant));
    } catch (const std::bad_alloc&) { // no room left to keep the session: the answer is unusable
        return std::unexpected(ApiError::of(ApiError::Kind::Invalid));
    }
}

} // namespace bv::api
