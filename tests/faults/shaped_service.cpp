/*
 * Answers the inbox's HTTP calls on a loopback HTTPS server. The constructor registers handlers
 * for sign-in, the session check and the conversation list, sets a fallback for every other path,
 * and only then starts the server. The list handler follows the shape the test chose, and counts
 * requests and list bytes in atomics that the test reads through list_requests and
 * list_bytes_sent. Sized and Endless bodies are generated piece by piece from their offset, so
 * only one piece of them is built at a time.
 */
#include "faults/shaped_service.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>

namespace bv::faults {

namespace {

// More than any case lets a client take: a list body that nobody stops by then is cut off here,
// so that a client reading past its limit fails its case at once (an error it should not give,
// the bytes it took) instead of after reading hundreds of megabytes.
constexpr std::size_t cut_after = 64u << 20;
// The most bytes made per provider call; every Endless chunk is filled up to this size.
constexpr std::size_t piece = 64u << 10;

nlohmann::json agent() {
    return {{"id", "agent-1"}, {"name", "Ada Lovelace"}, {"email", agent_email},
            {"role", "AGENT"}, {"status", "ONLINE"},     {"tenantId", "tenant-1"}};
}

void answer(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

nlohmann::json envelope(nlohmann::json data) {
    return {{"success", true}, {"data", std::move(data)}};
}

// The byte at `offset` of "[0,0,...,0]" of `size` bytes (`size` odd).
char array_byte(std::size_t offset, std::size_t size) {
    // Between the brackets, odd offsets are digits and even offsets are commas. With size 5 this
    // gives "[0,0]". With an even size such as 6 it would give "[0,0,]", which the constructor
    // rules out.
    if (offset == 0) return '[';
    if (offset + 1 == size) return ']';
    return offset % 2 == 1 ? '0' : ',';
}

} // namespace

ShapedService::ShapedService(ListShape shape) : shape_(std::move(shape)) {
    // A Sized body is made odd so that array_byte puts a digit before the closing bracket; 100
    // MiB, which is even, becomes 100 MiB + 1 bytes.
    if (shape_.kind == ListShape::Kind::Sized && shape_.bytes % 2 == 0) ++shape_.bytes;
    auto& server = https_.server();
    // Only this agent's email and password get the token. A body that is not a JSON object, or
    // that has other values, gets 401.
    server.Post("/api/auth/login", [](const httplib::Request& req, httplib::Response& res) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (body.is_object() && body.value("email", "") == agent_email &&
            body.value("password", "") == agent_password) {
            answer(
                res, 200,
                envelope(
                    {{"token", agent_token}, {"user", agent()}, {"tenant", {{"id", "tenant-1"}}}}));
        } else {
            answer(res, 401, {{"success", false}});
        }
    });
    server.Get("/api/auth/me", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") == std::string("Bearer ") + agent_token)
            answer(res, 200, envelope({{"user", agent()}, {"tenant", {{"id", "tenant-1"}}}}));
        else
            answer(res, 401, {{"success", false}});
    });
    server.Get("/api/agent/conversations", [this](const httplib::Request& req,
                                                  httplib::Response& res) {
        // Counted before the token check, so unauthorised list requests count too.
        ++lists_;
        if (req.get_header_value("Authorization") != std::string("Bearer ") + agent_token)
            return answer(res, 401, {{"success", false}});
        res.status = 200;
        switch (shape_.kind) {
        case ListShape::Kind::Whole:
            // A whole body counts in full as soon as it is answered, however much of it the client
            // reads.
            sent_ += shape_.body.size();
            res.set_content(shape_.body, "application/json");
            return;
        case ListShape::Kind::Sized:
            res.set_content_provider(
                shape_.bytes, "application/json",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // Returning false ends the stream after 64 MiB, which leaves a Sized body
                    // short of its announced length.
                    if (offset >= cut_after) return false;
                    // `length` can exceed one piece; writing at most one piece per call keeps each
                    // chunk small, and the provider is called again at the next offset.
                    std::string chunk(std::min(length, piece), '\0');
                    for (std::size_t i = 0; i < chunk.size(); ++i)
                        chunk[i] = array_byte(offset + i, shape_.bytes);
                    // A failed write stops the stream, and bytes count only once the sink has
                    // taken them.
                    if (!sink.write(chunk.data(), chunk.size())) return false;
                    sent_ += chunk.size();
                    return true;
                });
            return;
        case ListShape::Kind::Endless:
            res.set_chunked_content_provider("application/json",
                                             [this](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= cut_after) return false;
                                                 std::string chunk;
                                                 chunk.reserve(piece);
                                                 // Only the first chunk opens the array and no chunk
                                                 // closes it. The first chunk is 1 + 32767 × 2 =
                                                 // 65535 bytes; each later one is 32768 × 2 = 65536.
                                                 if (offset == 0) chunk += '[';
                                                 while (chunk.size() + 2 <= piece)
                                                     chunk += "0,";
                                                 if (!sink.write(chunk.data(), chunk.size()))
                                                     return false;
                                                 sent_ += chunk.size();
                                                 return true;
                                             });
            return;
        }
    });
    // Everything else the inbox asks for succeeds with nothing in it.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Only 404 answers are rewritten: an unregistered path gets 200 with an empty data object,
        // while the 401 answers set above pass through unchanged.
        if (res.status == 404) answer(res, 200, envelope(nlohmann::json::object()));
    });
    https_.start();
}

} // namespace bv::faults
