/*
 * Builds each agent endpoint of Api by handing call a lambda that makes a Request (method, full
 * URL, bearer token, and a JSON object, a multipart form or no body). It then turns the parsed
 * answer type into the method's own result. Endpoints whose answer carries nothing needed go
 * through drop, so only success or the ApiError is left. Every conversation URL is built by
 * conversation_url, which passes the id through path_segment.
 */
#include "api/api.hpp"

#include "api/http_json.hpp"
#include "api/sending.hpp"

namespace bv::api {

namespace {

// Closed, and any value outside the named enumerators, falls out of the switch to "CLOSED".
std::string_view wire(ConversationStatus status) {
    switch (status) {
    case ConversationStatus::Active:
        return "ACTIVE";
    case ConversationStatus::Waiting:
        return "WAITING";
    case ConversationStatus::Closed:
        break;
    }
    return "CLOSED";
}

// Every list asks for the first 50 rows from offset 0, so only one page is ever fetched. For
// example, Waiting gives "limit=50&offset=0&status=WAITING". All, or any unnamed value, sends no
// status parameter at all.
std::string list_query(StatusFilter filter) {
    switch (filter) {
    case StatusFilter::Active:
        return "limit=50&offset=0&status=ACTIVE";
    case StatusFilter::Waiting:
        return "limit=50&offset=0&status=WAITING";
    case StatusFilter::Closed:
        return "limit=50&offset=0&status=CLOSED";
    case StatusFilter::All:
        break;
    }
    return "limit=50&offset=0";
}

// Wraps the members as one compact JSON object body. For example, json({{"status", "ACTIVE"}})
// gives an object with a single member.
Request::Json json(std::initializer_list<JsonMember> members) {
    return Request::Json{compact_object(members)};
}

// Endpoints that only need the answer to be a success drop the payload.
Result<void> drop(Result<Dropped> answer) {
    // The error is passed on whole, its outcome_unknown flag included, so callers can still tell
    // an unanswered change from a refused one.
    if (!answer) return std::unexpected(answer.error());
    return {};
}

} // namespace

namespace {
// "<base>/api/agent/conversations/<segment><rest>"
std::string conversation_url(const std::string& base, std::string_view id, std::string_view rest) {
    // Only the id goes through path_segment; `rest` is appended untouched, so it must already be a
    // valid path tail. For example, id "42" with rest "/status" gives base +
    // "/api/agent/conversations/" + path_segment("42") + "/status".
    return base + "/api/agent/conversations/" + path_segment(id) + std::string(rest);
}
} // namespace

Result<ConversationsPage> Api::conversations(std::string_view token, StatusFilter filter) const {
    return call<ConversationsPage>([&] {
        return Request{"GET",
                       base_url_ + "/api/agent/conversations?" + list_query(filter),
                       std::string(token),
                       {}};
    });
}

// DetailData may lack its conversation; a success answer without one becomes Invalid instead of an
// empty detail.
Result<ConversationDetail> Api::detail(std::string_view token, std::string_view id) const {
    auto data = call<DetailData>([&] {
        return Request{"GET", conversation_url(base_url_, id, ""), std::string(token), {}};
    });
    if (!data) return std::unexpected(data.error());
    if (!data->conversation) return std::unexpected(ApiError::of(ApiError::Kind::Invalid));
    return std::move(*data->conversation);
}

// Posts {"content": text} as JSON and returns the message found in the answer's SentData.
Result<Message> Api::send_text(std::string_view token, std::string_view id,
                               std::string_view text) const {
    auto data = call<SentData>([&] {
        return Request{"POST", conversation_url(base_url_, id, "/messages"), std::string(token),
                       json({{"content", text}})};
    });
    if (!data) return std::unexpected(data.error());
    return std::move(data->message);
}

// Uses the same URL and answer type as send_text, but sends a multipart form built from the text
// and the files.
Result<Message> Api::send_files(std::string_view token, std::string_view id, std::string_view text,
                                const std::vector<files::Outgoing>& files) const {
    auto data = call<SentData>([&] {
        return Request{"POST", conversation_url(base_url_, id, "/messages"), std::string(token),
                       Request::Form{std::string(text), files}};
    });
    if (!data) return std::unexpected(data.error());
    return std::move(data->message);
}

// The only PUT here; the status goes out under its wire name from wire().
Result<void> Api::set_status(std::string_view token, std::string_view id,
                             ConversationStatus status) const {
    return drop(call<Dropped>([&] {
        return Request{"PUT", conversation_url(base_url_, id, "/status"), std::string(token),
                       json({{"status", wire(status)}})};
    }));
}

Result<void> Api::assign(std::string_view token, std::string_view id,
                         std::string_view agent_id) const {
    return drop(call<Dropped>([&] {
        return Request{"POST", conversation_url(base_url_, id, "/assign"), std::string(token),
                       json({{"agentId", agent_id}})};
    }));
}

Result<void> Api::mark_read(std::string_view token, std::string_view id) const {
    return drop(call<Dropped>([&] {
        return Request{
            "POST", conversation_url(base_url_, id, "/mark-read"), std::string(token), {}};
    }));
}

Result<std::vector<CollabMessage>> Api::collab(std::string_view token, std::string_view id) const {
    auto data = call<CollabData>([&] {
        return Request{"GET", conversation_url(base_url_, id, "/collab"), std::string(token), {}};
    });
    if (!data) return std::unexpected(data.error());
    return std::move(data->messages);
}

Result<void> Api::collab_read(std::string_view token, std::string_view id) const {
    return drop(call<Dropped>([&] {
        return Request{
            "POST", conversation_url(base_url_, id, "/collab/read"), std::string(token), {}};
    }));
}

// Unlike the id, `kind` is not passed through path_segment, so it must already be a valid path
// segment.
Result<void> Api::post_content(std::string_view token, std::string_view id, std::string_view kind,
                               std::string_view content) const {
    return drop(call<Dropped>([&] {
        return Request{"POST", conversation_url(base_url_, id, "/" + std::string(kind)),
                       std::string(token), json({{"content", content}})};
    }));
}

// Addressed by message id under /api/agent/messages rather than by conversation.
Result<std::string> Api::translate(std::string_view token, std::string_view message_id,
                                   std::string_view language) const {
    auto data = call<TranslationData>([&] {
        return Request{"POST", base_url_ + "/api/agent/messages/translate", std::string(token),
                       json({{"messageId", message_id}, {"targetLanguage", language}})};
    });
    if (!data) return std::unexpected(data.error());
    return std::move(data->translated_text);
}

} // namespace bv::api
