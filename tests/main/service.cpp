/*
 * Runs a loopback HTTPS server for tests that answers sign-in, the current-user check and the
 * conversation list, and turns every other 404 into an empty success envelope. Each handler
 * records "METHOD path" through note(); sign-in also keeps its raw body, and the list is built
 * from the rows given to set_rows. mutex_ guards all three vectors, which handlers fill while the
 * test reads copies through requests() and sign_in_bodies(). The server starts only at the end of
 * the constructor, after every route is registered.
 */
#include "service.hpp"

#include <nlohmann/json.hpp>

namespace bv::test {

namespace {

nlohmann::json agent() {
    return {{"id", "agent-1"}, {"name", "Ada Lovelace"}, {"email", agent_email},
            {"role", "AGENT"}, {"status", "ONLINE"},     {"tenantId", "tenant-1"}};
}

void answer(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

nlohmann::json envelope(nlohmann::json data) {
    return {{"success", true}, {"data", data}};
}

} // namespace

Service::Service() {
    auto& server = https_.server();
    server.Post("/api/auth/login", [this](const httplib::Request& req, httplib::Response& res) {
        note(req);
        {
            std::lock_guard lock(mutex_);
            sign_in_bodies_.push_back(req.body);
        }
        // Parsing without exceptions: a malformed body gives a non-object and falls through to the
        // 401.
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        // Missing fields default to "" and so never match.
        if (body.is_object() && body.value("email", "") == agent_email &&
            body.value("password", "") == agent_password) {
            answer(
                res, 200,
                envelope(
                    {{"token", agent_token}, {"user", agent()}, {"tenant", {{"id", "tenant-1"}}}}));
        } else {
            answer(res, 401, {{"success", false}, {"error", "Invalid credentials"}});
        }
    });
    server.Get("/api/auth/me", [this](const httplib::Request& req, httplib::Response& res) {
        note(req);
        if (req.get_header_value("Authorization") == std::string("Bearer ") + agent_token)
            answer(res, 200, envelope({{"user", agent()}, {"tenant", {{"id", "tenant-1"}}}}));
        else
            answer(res, 401, {{"success", false}});
    });
    server.Get("/api/agent/conversations", [this](const httplib::Request& req,
                                                  httplib::Response& res) {
        note(req);
        if (req.get_header_value("Authorization") != std::string("Bearer ") + agent_token)
            return answer(res, 401, {{"success", false}});
        auto list = nlohmann::json::array();
        // Locked only after note() returns, since note takes mutex_ itself and a second lock on
        // the same mutex would deadlock.
        std::lock_guard lock(mutex_);
        for (const auto& [id, unread] : rows_)
            list.push_back({{"id", id}, {"status", "ACTIVE"}, {"unreadCount", unread}});
        // Total and active both equal the row count: two rows give total 2, active 2, waiting 0,
        // closed 0.
        const auto count = rows_.size();
        answer(res, 200,
               envelope({{"conversations", list},
                         {"counts",
                          {{"total", count}, {"active", count}, {"waiting", 0}, {"closed", 0}}}}));
    });
    // Everything else the inbox asks for succeeds with nothing in it.
    server.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Only a 404, a path with no route, is recorded and rewritten as a 200 with an empty data
        // object; other statuses are left as they are.
        if (res.status == 404) {
            note(req);
            answer(res, 200, envelope(nlohmann::json::object()));
        }
    });
    https_.start();
}

std::string Service::base_url() const {
    return https_.base_url();
}

void Service::set_rows(std::vector<std::pair<std::string, std::uint32_t>> rows) {
    std::lock_guard lock(mutex_);
    // Replaces the rows for every later list answer.
    rows_ = std::move(rows);
}

std::vector<std::string> Service::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller reads it while requests keep arriving.
    return requests_;
}

std::vector<std::string> Service::sign_in_bodies() const {
    std::lock_guard lock(mutex_);
    return sign_in_bodies_;
}

void Service::note(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    // For example "GET /api/auth/me".
    requests_.push_back(request.method + " " + request.path);
}

} // namespace bv::test
