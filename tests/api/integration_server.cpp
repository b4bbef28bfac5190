/*
 * Runs three loopback TLS servers for the tests. TestServer wraps an httplib HTTPS server: it
 * counts each request as it arrives, before routing, and records each routed request with its raw
 * body. RawServer answers every connection with one fixed 200 reply that closes the connection,
 * and notes the ALPN names the client offered. LosingServer answers requests on a kept connection
 * until the second request overall, which it reads whole and never answers. Both raw servers
 * accept on a thread of their own, which ends when the destructor shuts down the listening socket.
 */
#include "integration_server.hpp"

#include "support/support.hpp"

#include <openssl/ssl.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <stdexcept>
#include <utility>

namespace bv::test {

namespace {

// One request, head and body (by its Content-Length), or what came before the peer stopped.
std::string read_whole_request(SSL* ssl) {
    std::string request;
    char buffer[16384];
    std::size_t head_end = std::string::npos;
    std::size_t total = std::string::npos;
    // The total is unknown until the head has arrived, so reading goes on at least until then.
    while (total == std::string::npos || request.size() < total) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        // An end, an error or a receive time-out all stop the read, and the caller gets what has
        // come so far; an empty result means nothing came.
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
        if (head_end == std::string::npos) {
            head_end = request.find("\r\n\r\n");
            if (head_end == std::string::npos) continue;
            std::string head = request.substr(0, head_end);
            // Header names are matched in lower case. The leading CRLF in the search makes the
            // match start at the beginning of a header line, so the request line is never taken
            // for a header.
            std::transform(head.begin(), head.end(), head.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const auto at = head.find("\r\ncontent-length:");
            // 17 is the length of "\r\ncontent-length:", and stoul skips the blanks after the
            // colon. A head without the header counts as a body of 0 bytes.
            const std::size_t length =
                at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
            // For example, a blank line found at byte 100 with Content-Length: 5 gives a total of
            // 100 + 4 + 5 = 109 bytes.
            total = head_end + 4 + length;
        }
    }
    return request;
}

SSL_CTX* server_context() {
    const auto& ca = process_test_ca();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, ca.server_cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, ca.server_key.c_str(), SSL_FILETYPE_PEM) != 1) {
        // This also runs when SSL_CTX_new failed; OpenSSL's free accepts null.
        SSL_CTX_free(ctx);
        throw std::runtime_error("raw server: TLS setup");
    }
    return ctx;
}

std::string answer_200(const std::string& body, bool close) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + body;
}

} // namespace

TestServer::TestServer() {
    auto& server = https_.server();
    // The handler returns Unhandled, so routing goes on, and requests that match no route are
    // counted as well.
    server.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        std::lock_guard lock(mutex_);
        ++arrived_;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Small answers go out at once.
    server.set_tcp_nodelay(true);
    https_.start();
}

std::string TestServer::base() const {
    return https_.base_url();
}

void TestServer::record(const httplib::Request& request, std::string body) {
    std::lock_guard lock(mutex_);
    requests_.push_back({request.method, request.target, request.headers, std::move(body)});
}

void TestServer::on(const std::string& method, const std::string& pattern, Handler handler) {
    if (method == "GET") {
        // A GET body is taken as httplib parsed it; only POST and PUT go through the content
        // reader.
        raw().Get(pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
            record(req, req.body);
            handler(req, res);
        });
        return;
    }
    // Bodies are taken raw through the content reader, so that a multipart form arrives as the
    // bytes that were sent rather than parsed by the server.
    auto with_reader = [this, handler](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
        std::string body;
        reader([&body](const char* data, std::size_t n) {
            body.append(data, n);
            return true;
        });
        // The reader has drained the whole body before the request is recorded and the handler
        // runs.
        record(req, body);
        handler(req, res);
    };
    if (method == "POST")
        raw().Post(pattern, with_reader);
    else if (method == "PUT")
        raw().Put(pattern, with_reader);
    else
        throw std::invalid_argument("test server: method " + method);
}

void TestServer::answer(const std::string& method, const std::string& pattern, int status,
                        std::string body) {
    // The body is captured by value, so every matching request gets the same answer.
    on(method, pattern, [status, body](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    });
}

std::vector<Recorded> TestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int TestServer::arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
}

// The reply carries Connection: close, and each connection gets exactly one request and one reply.
RawServer::RawServer(std::string body) : answer_(answer_200(body, true)) {
    ctx_ = server_context();
    // The server's own address is passed as the callback's argument, so the static callback can
    // reach offered_.
    SSL_CTX_set_alpn_select_cb(ctx_, &RawServer::select_protocol, this);
    thread_ = std::thread([this] { serve(); });
}

RawServer::~RawServer() {
    ::shutdown(listener_.fd(), SHUT_RDWR); // ends the blocked accept
    thread_.join();
    SSL_CTX_free(ctx_);
}

std::string RawServer::base() const {
    return listener_.base_url();
}

std::vector<std::string> RawServer::offered() const {
    std::lock_guard lock(mutex_);
    return offered_;
}

std::vector<std::string> RawServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int RawServer::select_protocol(ssl_st*, const unsigned char** out, unsigned char* outlen,
                               const unsigned char* in, unsigned int inlen, void* arg) {
    auto& self = *static_cast<RawServer*>(arg);
    std::lock_guard lock(self.mutex_);
    // Cleared on each handshake, so offered_ holds only the latest connection's list.
    self.offered_.clear();
    const unsigned char* chosen = nullptr;
    // ALPN names are length-prefixed. In "\x02h2\x08http/1.1", i = 0 reads "h2", i = 3 reads
    // "http/1.1", and i = 12 ends the loop.
    for (unsigned int i = 0; i < inlen; i += 1 + in[i]) {
        const std::string name(reinterpret_cast<const char*>(in + i + 1), in[i]);
        if (name == "http/1.1") chosen = in + i;
        self.offered_.push_back(name);
    }
    // A client that does not offer http/1.1 gets a fatal alert, its handshake fails, and no
    // request is recorded.
    if (!chosen) return SSL_TLSEXT_ERR_ALERT_FATAL;
    *out = chosen + 1;
    *outlen = *chosen;
    return SSL_TLSEXT_ERR_OK;
}

void RawServer::serve() {
    for (;;) {
        const int fd = ::accept(listener_.fd(), nullptr, nullptr);
        if (fd < 0) return;
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            auto request = read_whole_request(ssl);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(std::move(request));
            }
            SSL_write(ssl, answer_.data(), static_cast<int>(answer_.size()));
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
    }
}

LosingServer::LosingServer(std::string body) : body_(std::move(body)) {
    // A connection the client gave up on is still closed with a TLS close, written without
    // MSG_NOSIGNAL to a socket the client may have closed already.
    std::signal(SIGPIPE, SIG_IGN);
    // Unlike RawServer, no ALPN callback is set, so no protocol is chosen here.
    ctx_ = server_context();
    thread_ = std::thread([this] { serve(); });
}

LosingServer::~LosingServer() {
    ::shutdown(listener_.fd(), SHUT_RDWR); // ends the blocked accept
    // The accept thread is joined first, so connections_ and open_ stop growing before the
    // destructor walks them.
    thread_.join();
    {
        std::lock_guard lock(mutex_);
        for (const int fd : open_)
            ::shutdown(fd, SHUT_RDWR); // ends a blocked read
    }
    for (auto& connection : connections_)
        connection.join();
    for (const int fd : open_)
        ::close(fd);
    SSL_CTX_free(ctx_);
}

std::string LosingServer::base() const {
    return listener_.base_url();
}

std::vector<LosingServer::Seen> LosingServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Requests are counted across all connections, so only the second request overall goes unanswered.
// In the tests that is the one after the warm-up.
bool LosingServer::keep(int connection, std::string request) {
    std::lock_guard lock(mutex_);
    requests_.push_back({connection, std::move(request)});
    return requests_.size() == 2;
}

void LosingServer::serve() {
    // Connections are numbered from 0 in the order they are accepted; these are the numbers that
    // Seen reports.
    for (int connection = 0;; ++connection) {
        const int fd = ::accept(listener_.fd(), nullptr, nullptr);
        if (fd < 0) return;
        // The lock is held while the thread is added, so the destructor never walks open_ or
        // connections_ while they change.
        std::lock_guard lock(mutex_);
        open_.push_back(fd);
        connections_.emplace_back([this, connection, fd] { serve_connection(connection, fd); });
    }
}

void LosingServer::serve_connection(int connection, int fd) {
    // Only a safety net: a client that never sends the request it should does not keep the test
    // from ending.
    const timeval patience{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        for (;;) {
            auto request = read_whole_request(ssl);
            if (request.empty()) break;                      // the client closed the connection
            if (keep(connection, std::move(request))) break; // read whole, never answered
            const auto answer = answer_200(body_, false);
            // The reply leaves the connection open, so the client may send its next request on it.
            SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        }
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    // The socket stays open until the server goes, so the destructor never shuts down a number
    // reused by another socket meanwhile; the peer sees the end from the shutdown.
    ::shutdown(fd, SHUT_RDWR);
}

} // namespace bv::test
