#pragma once
// A small Socket.IO 5 client (Engine.IO 4, WebSocket transport only, TLS only) for the live
// channel. The connection runs on an I/O thread of its own; handlers are called there, one
// received event at a time, and must not block. There is no automatic reconnection: the owner
// decides when to connect again.

#include "realtime/packet.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bv::realtime::socketio {

using Handler = std::function<void(const Payload&)>;

class Client {
public:
    class Impl;
    explicit Client(std::shared_ptr<Impl> impl);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    // Drops a connection that is still open, as `abort`.
    ~Client();

    // Sends one event with one argument and waits until it is written; fails once the
    // connection is closed.
    std::expected<void, std::string> emit(std::string_view event, const nlohmann::json& argument);

    // Leaves the namespace and closes the WebSocket, waiting briefly for the close handshake.
    void disconnect();

    // Drops the connection at once and ends the I/O thread; no handler runs afterwards. Safe
    // from any thread but the I/O thread itself, and more than once.
    void abort();

private:
    std::shared_ptr<Impl> impl_;
};

class ClientBuilder {
public:
    // `base_url` is the service's https origin; the Engine.IO path is added here.
    explicit ClientBuilder(std::string base_url) : base_url_(std::move(base_url)) {}

    // A header of the opening WebSocket request.
    ClientBuilder& header(std::string name, std::string value);
    // The auth object sent with the namespace connect request.
    ClientBuilder& auth(nlohmann::json auth);
    ClientBuilder& on(std::string event, Handler handler);
    // The connection has ended (after an error too). Not called after `disconnect` or `abort`.
    ClientBuilder& on_close(std::function<void()> handler);
    // The connection failed; the text describes why.
    ClientBuilder& on_error(std::function<void(const std::string&)> handler);
    // Bounds everything up to the namespace's answer: TCP, TLS, WebSocket and Engine.IO.
    ClientBuilder& connect_timeout(std::chrono::milliseconds timeout);
    // A write that has not finished by then ends the connection with an error: the service has
    // stopped reading.
    ClientBuilder& write_timeout(std::chrono::milliseconds timeout);
    // The client reads the next message only while this says that the owner has room for the
    // event it may bring. Called on the I/O thread; must not block.
    ClientBuilder& paced(std::function<bool()> has_room);

    const Handler* handler(std::string_view event) const;

    // Returns once the service has accepted the namespace connect, or with the reason why not.
    // A stop request abandons the attempt.
    std::expected<std::unique_ptr<Client>, std::string> connect(std::stop_token stop = {}) &&;

private:
    friend class Client::Impl;
    std::string base_url_;
    std::vector<std::pair<std::string, std::string>> headers_;
    nlohmann::json auth_ = nlohmann::json::object();
    std::map<std::string, Handler, std::less<>> handlers_;
    std::function<void()> on_close_;
    std::function<void(const std::string&)> on_error_;
    std::chrono::milliseconds connect_timeout_{20'000};
    std::chrono::milliseconds write_timeout_{30'000};
    std::function<bool()> has_room_;
};

} // namespace bv::realtime::socketio
