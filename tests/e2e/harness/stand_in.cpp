/*
 * Starts the server script under BV_STAND_IN_DIR as a child process with the BV_NODE interpreter.
 * It writes a random password to a file for the server and learns the port from the READY line the
 * child prints. Every query goes over TLS to localhost and trusts only the test CA. control()
 * wraps the /__control/ endpoints, and reset, requests, live_log and the emit helpers build on it.
 * shared() keeps one instance per process in a temporary directory, and the destructor stops the
 * child.
 */
#include "harness/stand_in.hpp"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bv::e2e {
namespace {

// Gives empty text when the file is missing or still empty, which ready_port treats as not ready
// yet.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Twenty characters, each chosen by a random_device value taken modulo the alphabet's length.
std::string random_password() {
    static constexpr std::string_view alphabet =
        "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::random_device device;
    std::string out;
    for (int i = 0; i < 20; ++i)
        out += alphabet[device() % alphabet.size()];
    return out;
}

// Makes a client of the stand-in trust only the test CA, and bounds its waits.
void set_up(httplib::SSLClient& client, const std::filesystem::path& ca_cert) {
    // Only the test CA is trusted, and the server's certificate is verified against it.
    client.set_ca_cert_path(ca_cert.c_str());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(std::chrono::seconds(30));
    client.set_read_timeout(std::chrono::seconds(30));
}

// The "READY <port>" line the stand-in prints first once it listens, or 0.
int ready_port(const std::filesystem::path& out) {
    const auto text = read_file(out);
    // Returns 0 until the whole first line has been written, so a partial read while the server is
    // still writing is simply retried.
    if (!text.starts_with("READY ")) return 0;
    const auto end = text.find('\n');
    if (end == std::string::npos) return 0;
    // Six is the length of "READY ". For example, "READY 43211\n" gives 43211.
    return std::stoi(text.substr(6, end - 6));
}

} // namespace

StandIn::StandIn(const test::TestCa& ca, const std::filesystem::path& dir)
    : ca_cert_(ca.ca_cert), password_(random_password()) {
    const auto password_file = dir / "stand-in-password";
    {
        std::ofstream out(password_file, std::ios::binary);
        out << password_ << "\n";
    }
    // Permissions are narrowed to owner read and write once the password is written.
    std::filesystem::permissions(password_file, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write);
    const auto out_file = dir / "stand-in.out";
    // Port 0 lets the system choose a free port, which the server reports on its READY line.
    std::vector<std::string> args = {BV_NODE,
                                     std::string(BV_STAND_IN_DIR) + "/server.js",
                                     "--test-mode",
                                     "--port",
                                     "0",
                                     "--cert",
                                     ca.server_cert.string(),
                                     "--key",
                                     ca.server_key.string(),
                                     "--password-file",
                                     password_file.string()};
    // argv is built before fork so that the child allocates nothing before exec.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out_path = out_file.string();
    // Taken before fork so the child can tell whether the parent exited before the death signal
    // was armed.
    const pid_t parent = ::getpid();

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec. The stand-in goes when the test goes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent is already gone, the death signal would never arrive, so the child exits
        // instead.
        if (::getppid() != parent) ::_exit(127);
        // The child's stdout goes to the output file, truncated, with mode 0600.
        const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) ::_exit(127);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    // A child that exits ends the wait early and sets pid_ to -1, so the destructor skips it.
    // port_ is still 0 in that case, which leads to the throw below.
    const bool up = test::wait_until(
        [&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            port_ = ready_port(out_file);
            return port_ != 0;
        },
        std::chrono::seconds(20));
    if (!up || port_ == 0) {
        // The child's output is put in the error so the cause of the failed start is visible.
        const auto output = read_file(out_file);
        throw std::runtime_error("the stand-in did not start: " + output);
    }
    base_url_ = "https://localhost:" + std::to_string(port_);
}

StandIn::~StandIn() {
    // Nothing to stop when the child was already reaped.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Allows five seconds after SIGTERM. After that comes SIGKILL and a blocking wait, so no
    // zombie child is left.
    const bool ended = test::wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                                        std::chrono::seconds(5));
    if (!ended) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
}

std::pair<int, nlohmann::json> StandIn::call(const std::string& method, const std::string& path,
                                             const std::string& token,
                                             const nlohmann::json* body) const {
    // A new client is made for each call.
    httplib::SSLClient client("localhost", port_);
    set_up(client, ca_cert_);
    httplib::Headers headers;
    // An empty token sends no Authorization header.
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const std::string text = body ? body->dump() : std::string();
    // Starts as an error result. Methods other than the three below throw before it is read.
    httplib::Result res{nullptr, httplib::Error::Unknown};
    if (method == "GET")
        res = client.Get(path.c_str(), headers);
    else if (method == "POST")
        res = client.Post(path.c_str(), headers, text, "application/json");
    else if (method == "DELETE")
        res = client.Delete(path.c_str(), headers);
    else
        throw std::invalid_argument("unsupported method " + method);
    if (!res)
        throw std::runtime_error(method + " " + path + ": " + httplib::to_string(res.error()));
    // Parsed without exceptions. A body that is not JSON throws with the body's text.
    auto json = nlohmann::json::parse(res->body, nullptr, false);
    if (json.is_discarded()) throw std::runtime_error(method + " " + path + ": " + res->body);
    return {res->status, std::move(json)};
}

nlohmann::json StandIn::control(const std::string& method, const std::string& path,
                                const nlohmann::json& body) const {
    // Sent without a token. The body is sent only for POST, because GET and DELETE take none.
    auto [status, json] = call(method, "/__control/" + path, "", &body);
    if (status != 200)
        throw std::runtime_error("control " + path + ": " + std::to_string(status) + " " +
                                 json.dump());
    // The payload of a control answer sits under "data".
    return json.at("data");
}

void StandIn::reset(bool keep_sessions) const {
    control("POST", "reset", {{"keepSessions", keep_sessions}});
}

void StandIn::answer(const nlohmann::json& rule) const {
    control("POST", "overrides", rule);
}

std::vector<nlohmann::json> StandIn::requests(long since) const {
    // since selects requests recorded after that sequence number, as the session test uses it.
    return control("GET", "requests?since=" + std::to_string(since))
        .at("requests")
        .get<std::vector<nlohmann::json>>();
}

std::vector<nlohmann::json> StandIn::live_log(long since) const {
    return control("GET", "live?since=" + std::to_string(since))
        .at("events")
        .get<std::vector<nlohmann::json>>();
}

// True when any open socket has a non-null agent field.
bool StandIn::agent_announced() const {
    const auto sockets = control("GET", "sockets").at("sockets");
    for (const auto& socket : sockets)
        if (!socket["agent"].is_null()) return true;
    return false;
}

void StandIn::emit_event(const std::string& event, const nlohmann::json& args) const {
    control("POST", "emit", {{"event", event}, {"args", args}});
}

void StandIn::close_sockets() const {
    control("POST", "close-sockets");
}

void StandIn::visitor_message(const std::string& conversation_id,
                              const std::string& content) const {
    control("POST", "visitor-message", {{"conversationId", conversation_id}, {"content", content}});
}

nlohmann::json StandIn::get(const std::string& path, const std::string& token) const {
    return call("GET", path, token, nullptr).second;
}

// The link must begin with base_url_, and only the part after it is requested.
std::string StandIn::fetch(const std::string& link) const {
    const auto prefix = base_url_;
    if (!link.starts_with(prefix))
        throw std::invalid_argument("not a link of the stand-in: " + link);
    httplib::SSLClient client("localhost", port_);
    set_up(client, ca_cert_);
    auto res = client.Get(link.substr(prefix.size()).c_str());
    if (!res || res->status != 200) throw std::runtime_error("cannot fetch " + link);
    return res->body;
}

// Function-local statics: the directory is created first, so it is destroyed after the StandIn.
// The child starts on first use and is stopped at process exit.
StandIn& StandIn::shared() {
    static test::TempDir dir;
    static StandIn stand_in(test::process_test_ca(), dir.path());
    return stand_in;
}

} // namespace bv::e2e
