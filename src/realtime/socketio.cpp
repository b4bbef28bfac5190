// The Socket.IO client's connection over Boost.Beast: the one file of the client that holds
// Beast's templates, slow to compile; the configuration and the origin live in files of their own.
//
// One connection is three coroutines on the client's I/O thread, raced with `||`: the reader
// (answers pings, dispatches events), the writer (the only one that writes, so one write is in
// flight at a time) and a watchdog that gives up when the service stops pinging. When any of
// them ends the others are cancelled and the WebSocket is dropped, never reused.

#include "realtime/socketio.hpp"

#include "api/http_headers.hpp"
#include "realtime/origin.hpp"
#include "realtime/protocol.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>

namespace bv::realtime::socketio {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using boost::system::error_code;
using nlohmann::json;
using namespace net::experimental::awaitable_operators;

constexpr auto with_error = net::as_tuple(net::use_awaitable);
constexpr std::string_view engine_path = "/socket.io/?EIO=4&transport=websocket";
constexpr std::size_t largest_message = 16u << 20;
constexpr std::size_t read_piece = 64u << 10;
constexpr std::chrono::milliseconds close_wait{1000};
// How often a reader that waits for room looks again.
constexpr std::chrono::milliseconds room_poll{10};

using WebSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

std::string describe(std::string_view step, const error_code& ec) {
    return std::string(step) + ": " + ec.message();
}

// The outcome of one write, filled in on the I/O thread, waited for by `Client::emit`.
struct Completion {
    bool done = false;
    error_code ec;
};

struct Outgoing {
    std::string text;
    std::shared_ptr<Completion> completion; // none for pongs
    bool close = false;                     // leave the namespace and close the WebSocket
};

// Emits wait for their write, so the queue holds at most a few emits, one pong and a close.
constexpr std::size_t outgoing_capacity = 16;

using OutgoingChannel = net::experimental::channel<void(error_code, Outgoing)>;

// Everything one connection's coroutines share. Owned by those coroutines, so it ends with them
// (at the latest when the I/O context is destroyed, which also closes the socket).
struct Connection {
    Connection(net::io_context& io, ssl::context& tls, const json& auth)
        : ws(io, tls), outgoing(io, outgoing_capacity), watchdog(io), protocol(auth) {}
    WebSocket ws;
    OutgoingChannel outgoing;
    net::steady_timer watchdog;
    Protocol protocol;
    Timing timing;
    std::chrono::steady_clock::time_point ping_deadline;
    // A pong waits in the outgoing queue: the service's next pings need no copy of their own,
    // however large, while the first has not been written.
    bool pong_queued = false;
    // A write that failed: its emitter learns of it once the end has been reported, so the
    // report never loses a race with the emitter's own reaction.
    std::shared_ptr<Completion> failed_write;
    error_code failed_ec;

    void expect_ping() {
        ping_deadline =
            std::chrono::steady_clock::now() + timing.ping_interval + timing.ping_timeout;
    }
};

net::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
    net::steady_timer timer(co_await net::this_coro::executor);
    timer.expires_after(duration);
    co_await timer.async_wait(with_error);
}

// One received WebSocket message, read piece by piece so that an oversized one is told apart
// from a broken connection.
struct Frame {
    std::string text;
    bool binary = false;
};

net::awaitable<std::expected<Frame, Ending>> read_frame(WebSocket& ws) {
    beast::flat_buffer buffer;
    for (;;) {
        auto [ec, size] = co_await ws.async_read_some(buffer, read_piece, with_error);
        if (ec == websocket::error::closed)
            co_return std::unexpected(Ending{false, "closed by the service"});
        if (ec) co_return std::unexpected(Ending{true, describe("read", ec)});
        if (buffer.size() > largest_message)
            co_return std::unexpected(
                Ending{true, "message too large: the service sent more than " +
                                 std::to_string(largest_message >> 20) + " MiB in one message"});
        if (ws.is_message_done())
            co_return Frame{beast::buffers_to_string(buffer.data()), !ws.got_text()};
    }
}

net::awaitable<error_code> write_text(WebSocket& ws, std::string_view text) {
    ws.text(true);
    auto [ec, size] = co_await ws.async_write(net::buffer(text.data(), text.size()), with_error);
    co_return ec;
}

} // namespace

class Client::Impl {
public:
    explicit Impl(ClientBuilder config)
        : config_(std::move(config)), tls_(ssl::context::tls_client),
          work_(net::make_work_guard(io_)) {}

    ~Impl() { abort(); }

    std::expected<void, std::string> start(std::stop_token stop);
    std::expected<void, std::string> send(std::string text);
    void disconnect();
    void abort();

private:
    net::awaitable<void> run(std::shared_ptr<Connection> connection, Origin origin);
    net::awaitable<std::expected<void, std::string>> open(Connection& c, const Origin& origin);
    net::awaitable<Ending> read_loop(Connection& c);
    net::awaitable<Ending> write_loop(Connection& c);
    net::awaitable<Ending> watch_pings(Connection& c);
    net::awaitable<void> wait_for_room(Connection& c);
    void queue_pong(Connection& c, std::string text);
    void dispatch(const Received& event);
    void complete(const std::shared_ptr<Completion>& completion, error_code ec);
    void settle(std::expected<void, std::string> outcome);

    ClientBuilder config_;
    ssl::context tls_;
    net::io_context io_;
    net::executor_work_guard<net::io_context::executor_type> work_;
    std::weak_ptr<Connection> connection_; // touched on the I/O thread only, once running

    std::atomic<bool> open_{false};  // emits are accepted
    std::atomic<bool> quiet_{false}; // no handler is called any more

    // Guards the connect outcome, the write completions and the end of the run.
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<std::expected<void, std::string>> outcome_;
    bool aborted_ = false;
    bool finished_ = false;

    std::mutex thread_mutex_;
    std::thread thread_;
};

std::expected<void, std::string> Client::Impl::start(std::stop_token stop) {
    auto origin = parse_origin(config_.base_url_);
    if (!origin) return std::unexpected(origin.error());
    // Header values go on the wire verbatim: a line break would split the opening request.
    for (const auto& [name, value] : config_.headers_)
        if (!api::header_value_allowed(name) || !api::header_value_allowed(value))
            return std::unexpected("the header " + name + " holds control characters");

    error_code ec;
    tls_.set_default_verify_paths(ec);
    if (ec) return std::unexpected(describe("TLS trust store", ec));
    tls_.set_verify_mode(ssl::verify_peer);
    SSL_CTX_set_min_proto_version(tls_.native_handle(), TLS1_2_VERSION);

    auto connection = std::make_shared<Connection>(io_, tls_, config_.auth_);
    connection_ = connection;
    net::co_spawn(io_, run(std::move(connection), std::move(*origin)), net::detached);
    thread_ = std::thread([this] {
        for (;;) {
            try {
                io_.run();
                return;
            } catch (...) {
                // A throwing handler must not end the connection's thread; go on serving.
            }
        }
    });

    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop, [&] { return outcome_.has_value(); });
    if (!outcome_) {
        lock.unlock();
        abort();
        return std::unexpected("connecting was abandoned");
    }
    return *outcome_;
}

void Client::Impl::settle(std::expected<void, std::string> outcome) {
    {
        std::lock_guard lock(mutex_);
        if (outcome_) return;
        outcome_ = std::move(outcome);
    }
    changed_.notify_all();
}

net::awaitable<void> Client::Impl::run(std::shared_ptr<Connection> connection, Origin origin) {
    auto& c = *connection;
    try {
        auto opened = co_await (open(c, origin) || sleep_for(config_.connect_timeout_));
        if (opened.index() == 1) {
            settle(std::unexpected("timed out after " +
                                   std::to_string(config_.connect_timeout_.count()) +
                                   " ms while connecting"));
            co_return;
        }
        if (auto& result = std::get<0>(opened); !result) {
            settle(std::move(result));
            co_return;
        }
    } catch (const std::exception& e) {
        settle(std::unexpected(std::string("connect: ") + e.what()));
        co_return;
    }

    open_ = true;
    settle({});

    Ending ending;
    try {
        auto ended = co_await (read_loop(c) || write_loop(c) || watch_pings(c));
        ending = std::visit([](Ending& e) { return std::move(e); }, ended);
    } catch (const std::exception& e) {
        ending = {true, e.what()};
    }
    open_ = false;
    if (!quiet_) {
        if (ending.failed && config_.on_error_) config_.on_error_(ending.description);
        if (config_.on_close_) config_.on_close_();
    }
    complete(c.failed_write, c.failed_ec);
    while (c.outgoing.try_receive([&](error_code, Outgoing item) {
        complete(item.completion, net::error::not_connected);
    })) {}
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

net::awaitable<std::expected<void, std::string>> Client::Impl::open(Connection& c,
                                                                    const Origin& origin) {
    auto executor = co_await net::this_coro::executor;
    tcp::resolver resolver(executor);
    auto [resolve_ec, endpoints] =
        co_await resolver.async_resolve(origin.host, origin.port, with_error);
    if (resolve_ec) co_return std::unexpected(describe("resolving " + origin.host, resolve_ec));

    auto& socket = beast::get_lowest_layer(c.ws);
    socket.expires_after(config_.connect_timeout_);
    auto [connect_ec, endpoint] = co_await socket.async_connect(endpoints, with_error);
    if (connect_ec) co_return std::unexpected(describe("connect", connect_ec));

    // SNI is for host names only; IP addresses are checked against the certificate's IP entries.
    auto& tls = c.ws.next_layer();
    if (!origin.ip_literal && !SSL_set_tlsext_host_name(tls.native_handle(), origin.host.c_str()))
        co_return std::unexpected("TLS: the host name cannot be sent");
    tls.set_verify_callback(ssl::host_name_verification(origin.host));
    auto [tls_ec] = co_await tls.async_handshake(ssl::stream_base::client, with_error);
    if (tls_ec) co_return std::unexpected(describe("TLS handshake", tls_ec));
    socket.expires_never();

    c.ws.set_option(websocket::stream_base::timeout{config_.connect_timeout_,
                                                    websocket::stream_base::none(), false});
    c.ws.set_option(websocket::stream_base::decorator([this](websocket::request_type& request) {
        request.set(http::field::user_agent, "Brambleview");
        for (const auto& [name, value] : config_.headers_)
            request.set(name, value);
    }));
    // The size limit is read_frame's, which can say what happened.
    c.ws.read_message_max(0);
    websocket::response_type response;
    auto [ws_ec] =
        co_await c.ws.async_handshake(response, origin.host_header(), engine_path, with_error);
    if (ws_ec == websocket::error::upgrade_declined)
        co_return std::unexpected("WebSocket handshake: the service answered HTTP " +
                                  std::to_string(response.result_int()));
    if (ws_ec) co_return std::unexpected(describe("WebSocket handshake", ws_ec));

    // The open packet, the connect request and the namespace's answer.
    for (;;) {
        auto frame = co_await read_frame(c.ws);
        if (!frame) {
            co_return std::unexpected(frame.error().failed ? frame.error().description
                                                           : "the service closed the connection");
        }
        if (frame->binary) continue;
        auto step = c.protocol.receive(frame->text);
        if (step.timing) c.timing = *step.timing;
        if (step.pinged) c.expect_ping();
        if (step.ending) co_return std::unexpected(std::move(step.ending->description));
        if (step.reply) {
            if (auto ec = co_await write_text(c.ws, *step.reply))
                co_return std::unexpected(describe("write", ec));
        }
        if (step.connected) co_return std::expected<void, std::string>{};
    }
}

// The reader takes the next message only while the owner has room for what it may bring; the
// service's data then waits in the network, not in memory. Time spent waiting here is not the
// service's silence, so the ping watchdog does not count it.
net::awaitable<void> Client::Impl::wait_for_room(Connection& c) {
    if (!config_.has_room_) co_return;
    while (!config_.has_room_()) {
        co_await sleep_for(room_poll);
        c.expect_ping();
    }
}

net::awaitable<Ending> Client::Impl::read_loop(Connection& c) {
    co_await net::this_coro::throw_if_cancelled(false);
    for (;;) {
        co_await wait_for_room(c);
        auto frame = co_await read_frame(c.ws);
        if (!frame) co_return std::move(frame.error());
        auto step = frame->binary ? c.protocol.receive_binary() : c.protocol.receive(frame->text);
        if (step.pinged) c.expect_ping();
        if (step.reply) queue_pong(c, std::move(*step.reply));
        if (step.event) dispatch(*step.event);
        if (step.ending) co_return std::move(*step.ending);
    }
}

void Client::Impl::queue_pong(Connection& c, std::string text) {
    if (c.pong_queued) return;
    if (c.outgoing.try_send(error_code{}, Outgoing{std::move(text), nullptr, false}))
        c.pong_queued = true;
}

void Client::Impl::dispatch(const Received& event) {
    if (quiet_) return;
    const auto* handler = config_.handler(event.name);
    if (handler && *handler) (*handler)(event.payload);
}

net::awaitable<Ending> Client::Impl::write_loop(Connection& c) {
    // Cancelled operations end in error codes, so every taken write is completed for its
    // waiting emitter.
    co_await net::this_coro::throw_if_cancelled(false);
    const auto timeout = config_.write_timeout_;
    for (;;) {
        auto [ec, item] = co_await c.outgoing.async_receive(with_error);
        if (ec) co_return Ending{false, "stopped"};
        if (item.close) {
            co_await (write_text(c.ws, "41") || sleep_for(timeout));
            co_await (c.ws.async_close(websocket::close_code::normal, with_error) ||
                      sleep_for(timeout));
            co_return Ending{false, "closed"};
        }
        if (!item.completion) c.pong_queued = false;
        // A service that stops reading would hold the write, and everything queued behind it,
        // for ever: past the deadline the connection is given up.
        error_code written = net::error::operation_aborted;
        bool stalled = false;
        try {
            auto outcome = co_await (write_text(c.ws, item.text) || sleep_for(timeout));
            if (outcome.index() == 0)
                written = std::get<0>(outcome);
            else
                stalled = true;
        } catch (const std::exception&) {}
        if (stalled || written) {
            c.failed_write = std::move(item.completion);
            c.failed_ec = stalled ? net::error::timed_out : written;
            if (stalled)
                co_return Ending{true, "write: the service took nothing for " +
                                           std::to_string(timeout.count()) + " ms"};
            co_return Ending{true, describe("write", written)};
        }
        complete(item.completion, written);
    }
}

net::awaitable<Ending> Client::Impl::watch_pings(Connection& c) {
    co_await net::this_coro::throw_if_cancelled(false);
    for (;;) {
        c.watchdog.expires_at(c.ping_deadline);
        auto [ec] = co_await c.watchdog.async_wait(with_error);
        if (ec) co_return Ending{false, "stopped"};
        if (std::chrono::steady_clock::now() >= c.ping_deadline)
            co_return Ending{
                true, "no ping from the service within " +
                          std::to_string((c.timing.ping_interval + c.timing.ping_timeout).count()) +
                          " ms"};
    }
}

void Client::Impl::complete(const std::shared_ptr<Completion>& completion, error_code ec) {
    if (!completion) return;
    {
        std::lock_guard lock(mutex_);
        completion->done = true;
        completion->ec = ec;
    }
    changed_.notify_all();
}

std::expected<void, std::string> Client::Impl::send(std::string text) {
    if (!open_) return std::unexpected("not connected");
    auto completion = std::make_shared<Completion>();
    net::post(io_, [this, completion, text = std::move(text)]() mutable {
        auto connection = connection_.lock();
        if (!open_ || !connection ||
            !connection->outgoing.try_send(error_code{},
                                           Outgoing{std::move(text), completion, false}))
            complete(completion, net::error::not_connected);
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return completion->done || aborted_; });
    if (!completion->done) return std::unexpected("the connection was dropped");
    if (completion->ec == net::error::not_connected) return std::unexpected("not connected");
    if (completion->ec == net::error::timed_out)
        return std::unexpected("write: the service took nothing for " +
                               std::to_string(config_.write_timeout_.count()) + " ms");
    if (completion->ec) return std::unexpected(describe("write", completion->ec));
    return {};
}

void Client::Impl::disconnect() {
    quiet_ = true;
    net::post(io_, [this] {
        if (auto connection = connection_.lock(); connection && open_)
            connection->outgoing.try_send(error_code{}, Outgoing{{}, nullptr, true});
    });
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, close_wait, [&] { return finished_ || aborted_; });
    }
    abort();
}

void Client::Impl::abort() {
    quiet_ = true;
    open_ = false;
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    changed_.notify_all();
    std::lock_guard lock(thread_mutex_);
    work_.reset();
    io_.stop();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    // The connection's coroutines stay suspended until the client goes, which may be long after
    // (its owner may be inside a blocking call): close the socket now, with no thread left
    // touching it.
    if (thread_.get_id() != std::this_thread::get_id()) {
        if (auto connection = connection_.lock()) {
            error_code ignored;
            beast::get_lowest_layer(connection->ws).socket().close(ignored);
        }
    }
}

std::expected<std::unique_ptr<Client>, std::string>
ClientBuilder::connect(std::stop_token stop) && {
    auto impl = std::make_shared<Client::Impl>(std::move(*this));
    if (auto started = impl->start(std::move(stop)); !started)
        return std::unexpected(started.error());
    return std::make_unique<Client>(std::move(impl));
}

// Client

Client::Client(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Client::~Client() {
    impl_->abort();
}

std::expected<void, std::string> Client::emit(std::string_view event, const json& argument) {
    return impl_->send(event_frame(event, argument));
}

void Client::disconnect() {
    impl_->disconnect();
}

void Client::abort() {
    impl_->abort();
}

} // namespace bv::realtime::socketio
