#pragma once
// The client of the service's REST interface. Every call blocks its calling thread (a worker of
// the effect runner) while the shared transfer thread does the I/O; any number of calls may be
// made at once on clones of one Api, and `max_connections` of them are under way at a time.

#include "api/error.hpp"
#include "api/kinds.hpp"
#include "api/records.hpp"
#include "files/outgoing.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace bv::api {

// No answer of the service comes near this (a thread of 1,000 messages is about 0.3 MB); a body
// that passes it is refused as soon as it does, so a faulty service cannot fill the memory.
inline constexpr std::size_t max_answer_bytes = 16 * 1024 * 1024;

// Connections the shared client keeps to all hosts together, and so the requests it has under way
// at once; later ones wait their turn. A few suffice for one agent, and a burst of calls can then
// neither exhaust the process's file descriptors nor flood the service.
inline constexpr std::size_t max_connections = 6;

struct Timeouts {
    std::chrono::milliseconds connect{10'000}; // establishing the connection, TLS included
    // A read: the whole exchange, body included. A change (POST, PUT): from the moment its
    // request body has gone out whole to the end of the answer.
    std::chrono::milliseconds total{30'000};
    // A change while its request body goes out: the call ends only when no byte has gone out for
    // this long, so a large upload over a slow link takes what it takes.
    std::chrono::milliseconds stall{30'000};
};

// One prepared request. The Authorization value is kept apart so that it is marked sensitive
// and checked for control bytes before anything is sent.
struct Request {
    std::string method; // GET, POST or PUT
    std::string url;
    std::optional<std::string> bearer; // token, sent as "Authorization: Bearer <token>"
    struct Json {
        std::string text; // compact JSON; sent with Content-Type application/json
    };
    struct Form {
        std::string content;
        std::vector<files::Outgoing> files;
    };
    std::variant<std::monostate, Json, Form> body;
};

class Client; // the shared HTTP client: one transfer thread, one connection pool

class Api {
public:
    // Builds the shared HTTP client; trailing "/" of the base URL are removed. A client that
    // cannot be built is fatal ("HTTP client" and the cause on standard error, then exit).
    static Api create(std::string base_url, Timeouts timeouts = {},
                      std::size_t connections = max_connections);

    const std::string& base_url() const { return base_url_; }

    // The one request path: sends once, maps the status, reads the envelope's data as T
    // (defined in sending.hpp, for the files that make calls).
    template <class T>
    Result<T> send(Request request) const;

    // Sign-in and the session check.
    Result<Session> login(std::string_view email, std::string_view password) const;
    Result<Session> restore(std::string_view token) const;

    // Inbox endpoints.
    Result<ConversationsPage> conversations(std::string_view token, StatusFilter filter) const;
    Result<ConversationDetail> detail(std::string_view token, std::string_view id) const;
    Result<Message> send_text(std::string_view token, std::string_view id,
                              std::string_view text) const;
    Result<Message> send_files(std::string_view token, std::string_view id, std::string_view text,
                               const std::vector<files::Outgoing>& files) const;
    Result<void> set_status(std::string_view token, std::string_view id,
                            ConversationStatus status) const;
    Result<void> assign(std::string_view token, std::string_view id,
                        std::string_view agent_id) const;
    Result<void> mark_read(std::string_view token, std::string_view id) const;
    Result<std::vector<CollabMessage>> collab(std::string_view token, std::string_view id) const;
    Result<void> collab_read(std::string_view token, std::string_view id) const;
    // kind: "collab/messages" or "notes"
    Result<void> post_content(std::string_view token, std::string_view id, std::string_view kind,
                              std::string_view content) const;
    Result<std::string> translate(std::string_view token, std::string_view message_id,
                                  std::string_view language) const;
    // A plain GET of an absolute https link (any other is Network, unsent), no authorisation, at
    // most `limit` body bytes.
    Result<std::vector<std::uint8_t>> download(std::string_view link, std::size_t limit) const;

    // Sends and returns the whole body of a 2xx answer (the status mapping of `send`); a body
    // above max_answer_bytes, cut off, or that cannot be held is Invalid. The request's body is
    // wiped once sent.
    Result<std::string> exchange(Request request) const;

private:
    // Builds an endpoint's request with `build` and sends it. Without the memory to build it (its
    // URL, its body) nothing is sent and the call ends in Network, like any request that could
    // not be built; the exception never leaves the call. Defined in sending.hpp.
    template <class T, class Build>
    Result<T> call(Build&& build) const;

    std::shared_ptr<Client> client_;
    std::string base_url_;
};

// The conversation id with everything but ASCII letters, digits, "_" and "-" removed.
std::string path_segment(std::string_view id);

// Admits agents only: the role must be "AGENT" (ASCII case ignored); the tenant id is the given
// one, else the user's own, else Invalid.
Result<Session> session_for(std::string token, User user, std::optional<std::string> tenant_id);

} // namespace bv::api
