/*
 * Starts the Node.js test server as a child process and talks to it in two ways. A pipe on the
 * child's standard output carries the line from which the constructor reads the listening port.
 * HTTPS requests go to the /test/ routes, each over a fresh client that checks the server against
 * the test CA. The constructor must have read the port before state, events, entries or post are
 * used, since all of them connect to port_. The destructor closes the child's stdin, sends SIGTERM
 * and waits for the child to exit.
 */
#include "node_server.hpp"

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bv::test {

namespace {

// Reads from fd until a newline arrives, allowing 20 seconds in all. Each poll is given only the
// time still left, so a server that stays silent ends in an exception rather than a hang. Bytes
// after the newline that came in the same read stay in the returned string.
std::string read_port_line(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("the test server did not start");
        pollfd p{fd, POLLIN, 0};
        // A poll that timed out or was interrupted loops back, where the deadline check decides
        // whether to wait again.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const auto n = ::read(fd, buffer, sizeof buffer);
        // A read of zero is end of file: the child has closed its stdout.
        if (n <= 0) throw std::runtime_error("the test server ended before listening");
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return line;
}

// Connects to "localhost" so the name matches the one base_url hands the client under test. The
// connection and read time-outs (5 s and 10 s) keep a stuck server from holding a test forever.
std::unique_ptr<httplib::SSLClient> control_client(const std::string& ca, int port) {
    auto client = std::make_unique<httplib::SSLClient>("localhost", port);
    client->set_ca_cert_path(ca.c_str());
    client->enable_server_certificate_verification(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(10);
    return client;
}

} // namespace

NodeServer::NodeServer(const TestCa& ca, Options options)
    : ca_cert_(ca.ca_cert.string()), host_(options.host) {
    // in feeds the child's stdin and out carries its stdout back. The child keeps only in[0] and
    // out[1]; the parent keeps in[1] and out[0].
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);

    // The child inherits the whole environment, and the server's settings are appended after it.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("NODE_PATH=" BV_NODE_MODULES);
    env.push_back("BV_CERT=" + ca.server_cert.string());
    env.push_back("BV_KEY=" + ca.server_key.string());
    env.push_back("BV_HOST=" + options.host);
    env.push_back("BV_PING_INTERVAL=" + std::to_string(options.ping_interval_ms));
    env.push_back("BV_PING_TIMEOUT=" + std::to_string(options.ping_timeout_ms));
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string node = "node", script = BV_SERVER_SCRIPT;
    char* argv[] = {node.data(), script.data(), nullptr};

    // posix_spawnp looks node up on PATH. The parent closes its copies of the child's pipe ends
    // before checking the result.
    const int spawned = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (spawned != 0) throw std::runtime_error(std::string("node: ") + std::strerror(spawned));

    // The server's first line must be "PORT <n>". For example, "PORT 40123\n" gives port_ 40123,
    // because stoi stops at the newline.
    const auto line = read_port_line(stdout_);
    if (!line.starts_with("PORT ")) throw std::runtime_error("test server said: " + line);
    port_ = std::stoi(line.substr(5));
}

NodeServer::~NodeServer() {
    // Closing stdin first gives the child end of input before SIGTERM arrives. waitpid is retried
    // on EINTR so the child is always reaped.
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
    if (stdout_ >= 0) ::close(stdout_);
}

// Each call opens a new connection and fetches the whole log.
nlohmann::json NodeServer::state() const {
    auto client = control_client(ca_cert_, port_);
    auto result = client->Get("/test/log");
    if (!result || result->status != 200) throw std::runtime_error("GET /test/log failed");
    return nlohmann::json::parse(result->body);
}

// Keeps log entries whose kind is "event" and whose name matches exactly, in the server's log
// order.
std::vector<nlohmann::json> NodeServer::events(std::string_view name) const {
    std::vector<nlohmann::json> found;
    const auto seen = state();
    for (const auto& entry : seen["log"])
        if (entry["kind"] == "event" && entry["name"] == std::string(name)) found.push_back(entry);
    return found;
}

std::vector<nlohmann::json> NodeServer::entries(std::string_view kind) const {
    std::vector<nlohmann::json> found;
    const auto seen = state();
    for (const auto& entry : seen["log"])
        if (entry["kind"] == std::string(kind)) found.push_back(entry);
    return found;
}

// No answer, or any status other than 200, throws, so a test fails at the request that went wrong.
void NodeServer::post(const std::string& path, const nlohmann::json& body) const {
    auto client = control_client(ca_cert_, port_);
    auto result = client->Post(path, body.dump(), "application/json");
    if (!result || result->status != 200) throw std::runtime_error("POST " + path + " failed");
}

} // namespace bv::test
