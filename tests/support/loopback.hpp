#pragma once
// Servers and ports on loopback for a test: a cpp-httplib server on a free port, an HTTPS one
// with a certificate of the process's test CA, and a bare TCP port that listens or is closed.

#include "support/support.hpp"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace bv::test {

// Binds `server` to a free port on 127.0.0.1, serves it on `thread` and returns once it runs.
// Throws when it cannot bind or does not start.
inline int serve_on_loopback(httplib::Server& server, std::thread& thread) {
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("loopback server: cannot bind");
    thread = std::thread([&server] { server.listen_after_bind(); });
    if (!wait_until([&server] { return server.is_running(); }))
        throw std::runtime_error("loopback server: did not start");
    return port;
}

// An HTTPS server with a certificate of the process's test CA: set its routes on server(), then
// start() serves it on a free loopback port. It stops, and its thread ends, when the object goes;
// an owner whose handlers touch its own state declares it last, so that it goes first.
class LoopbackHttps {
public:
    LoopbackHttps()
        : server_(process_test_ca().server_cert.c_str(), process_test_ca().server_key.c_str()) {
        // Idle kept-alive connections do not hold the server's workers for long when a test ends.
        server_.set_keep_alive_timeout(1);
    }
    ~LoopbackHttps() {
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }
    LoopbackHttps(const LoopbackHttps&) = delete;
    LoopbackHttps& operator=(const LoopbackHttps&) = delete;

    httplib::SSLServer& server() { return server_; }
    // Throws when the server cannot bind or does not start.
    void start() { port_ = serve_on_loopback(server_, thread_); }
    // "https://127.0.0.1:<port>"
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
};

// A loopback TCP port: listening (the kernel accepts connections for the backlog, nobody answers)
// or closed (bound once for a free number, then closed). Throws when the socket cannot be made.
class Port {
public:
    explicit Port(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            (listening && ::listen(fd_, 4) != 0)) {
            if (fd_ >= 0) ::close(fd_);
            throw std::runtime_error("loopback port: cannot bind");
        }
        number_ = ntohs(address.sin_port);
        if (!listening) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Port() {
        if (fd_ >= 0) ::close(fd_);
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // The listening socket; -1 when closed.
    int fd() const { return fd_; }
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(number_); }
    // Whether a connection waits to be accepted.
    bool pending() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

private:
    int fd_ = -1;
    int number_ = 0;
};

} // namespace bv::test
