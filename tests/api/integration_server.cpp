#include "integration_server.hpp"

#include "support/support.hpp"

#include <stdexcept>

namespace bv::test {

const TestCa& process_ca() {
    static TempDir dir;
    static const TestCa ca = [] {
        auto made = make_test_ca(dir.path());
        trust_test_ca(made);
        return made;
    }();
    return ca;
}

TestServer::TestServer()
    : server_(process_ca().server_cert.c_str(), process_ca().server_key.c_str()) {
    server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        std::lock_guard lock(mutex_);
        ++arrived_;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Small answers go out at once, and idle kept-alive connections do not hold the server's
    // workers for long when a test ends.
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server: cannot bind");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    if (!wait_until([this] { return server_.is_running(); }))
        throw std::runtime_error("test server: did not start");
}

TestServer::~TestServer() {
    server_.stop();
    thread_.join();
}

std::string TestServer::base() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

void TestServer::record(const httplib::Request& request, std::string body) {
    std::lock_guard lock(mutex_);
    requests_.push_back({request.method, request.target, request.headers, std::move(body)});
}

void TestServer::on(const std::string& method, const std::string& pattern, Handler handler) {
    if (method == "GET") {
        server_.Get(pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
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
        record(req, body);
        handler(req, res);
    };
    if (method == "POST")
        server_.Post(pattern, with_reader);
    else if (method == "PUT")
        server_.Put(pattern, with_reader);
    else
        throw std::invalid_argument("test server: method " + method);
}

void TestServer::answer(const std::string& method, const std::string& pattern, int status,
                        std::string body) {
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

} // namespace bv::test
