#include "api/api.hpp"

#include "api/client.hpp"
#include "api/http_headers.hpp"
#include "api/secret.hpp"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace bv::api {

namespace {

ApiError status_error(std::uint16_t status) {
    switch (status) {
    case 429:
        return ApiError::of(ApiError::Kind::RateLimited);
    case 403:
        return ApiError::of(ApiError::Kind::Forbidden);
    case 401:
        return ApiError::of(ApiError::Kind::Unauthorized);
    default:
        return ApiError::http(status);
    }
}

bool is_success(std::uint16_t status) {
    return status >= 200 && status <= 299;
}

std::optional<Transfer::Method> method_of(std::string_view method) {
    if (method == "GET") return Transfer::Method::Get;
    if (method == "POST") return Transfer::Method::Post;
    if (method == "PUT") return Transfer::Method::Put;
    return std::nullopt;
}

// Whether the link is an absolute https URL with a host; nothing is sent for one that is not.
// Attachments are fetched over TLS only: a plain http link would show a picture that anyone on
// the way could have swapped.
bool is_https_with_host(std::string_view link) {
    if (link.find('\0') != std::string_view::npos) return false;
    CURLU* url = curl_url();
    if (!url) return false;
    const std::string text(link);
    bool ok = curl_url_set(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
    if (ok) {
        char* scheme = nullptr;
        char* host = nullptr;
        ok = curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme &&
             std::string_view(scheme) == "https" &&
             curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(url);
    return ok;
}

ApiError of(ApiError::Kind kind) {
    return ApiError::of(kind);
}

} // namespace

Api Api::create(std::string base_url, Timeouts timeouts, std::size_t connections) {
    auto client = Client::create(timeouts, connections);
    if (!client) {
        // Without a client nothing of the program can work; there is no degraded mode.
        std::fprintf(stderr, "HTTP client: %s\n", client.error().c_str());
        std::exit(1);
    }
    while (!base_url.empty() && base_url.back() == '/')
        base_url.pop_back();
    Api api;
    api.client_ = std::move(*client);
    api.base_url_ = std::move(base_url);
    return api;
}

Result<std::string> Api::exchange(Request request) const {
    const auto network = std::unexpected(of(ApiError::Kind::Network));
    const auto method = method_of(request.method);
    if (!client_ || !method) return network;

    Transfer transfer;
    transfer.limit = max_answer_bytes;
    transfer.trust_length = true;
    Outcome outcome;
    try {
        transfer.method = *method;
        transfer.url = std::move(request.url);
        if (request.bearer) {
            if (!header_value_allowed(*request.bearer)) return network;
            transfer.headers.push_back("Authorization: Bearer " + *request.bearer);
        }
        if (auto* json = std::get_if<Request::Json>(&request.body)) {
            transfer.headers.emplace_back("Content-Type: application/json");
            transfer.body = std::move(json->text);
        } else if (auto* form = std::get_if<Request::Form>(&request.body)) {
            transfer.form.push_back(
                {"content", std::nullopt, std::nullopt, std::move(form->content), nullptr});
            for (auto& file : form->files) {
                if (!media_type_parses(file.mime))
                    return std::unexpected(of(ApiError::Kind::Invalid));
                auto bytes =
                    file.bytes ? file.bytes : std::make_shared<const std::vector<std::uint8_t>>();
                transfer.form.push_back({"attachments",
                                         std::move(file.name),
                                         std::move(file.mime),
                                         {},
                                         std::move(bytes)});
            }
        }
        outcome = client_->perform(transfer);
    } catch (const std::bad_alloc&) {
        // Without the memory to build or run the request, it was not sent.
        if (transfer.body) wipe(*transfer.body);
        return network;
    }
    // The body of a sign-in holds the password; no request body is kept once it has gone out.
    if (transfer.body) wipe(*transfer.body);

    // A change that went out whole without its answer coming whole may have been applied: the
    // caller must find out before it is made again.
    const bool unanswered = *method != Transfer::Method::Get && outcome.delivered &&
                            (!outcome.status || (is_success(*outcome.status) && !outcome.complete));
    if (!outcome.status)
        return std::unexpected(unanswered ? ApiError::unanswered(ApiError::Kind::Network)
                                          : of(ApiError::Kind::Network));
    if (!is_success(*outcome.status)) return std::unexpected(status_error(*outcome.status));
    // A body past the limit, one that could not be kept and one cut off are all unreadable.
    if (outcome.over_limit || outcome.out_of_memory || !outcome.complete)
        return std::unexpected(unanswered ? ApiError::unanswered(ApiError::Kind::Invalid)
                                          : of(ApiError::Kind::Invalid));
    return std::move(outcome.text);
}

Result<std::vector<std::uint8_t>> Api::download(std::string_view link, std::size_t limit) const {
    if (!client_) return std::unexpected(of(ApiError::Kind::Network));
    Outcome outcome;
    try {
        if (!is_https_with_host(link)) return std::unexpected(of(ApiError::Kind::Network));
        Transfer transfer;
        transfer.url = std::string(link);
        transfer.https_only = true;
        transfer.limit = limit;
        transfer.bytes = true;
        outcome = client_->perform(transfer);
    } catch (const std::bad_alloc&) {
        return std::unexpected(of(ApiError::Kind::Network));
    }
    if (!outcome.status) return std::unexpected(of(ApiError::Kind::Network));
    if (!is_success(*outcome.status)) return std::unexpected(ApiError::http(*outcome.status));
    if (outcome.over_limit) return std::unexpected(of(ApiError::Kind::Invalid));
    if (!outcome.complete) return std::unexpected(of(ApiError::Kind::Network));
    return std::move(outcome.bytes);
}

std::string path_segment(std::string_view id) {
    std::string kept;
    kept.reserve(id.size());
    for (const char c : id) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-')
            kept.push_back(c);
    }
    return kept;
}

} // namespace bv::api
