// The Socket.IO client's connection: its threads, coroutines and queues. The WebSocket under it
// (transport.cpp), the handling of each frame (protocol.cpp), the configuration and the origin
// live in files of their own.
//
// One connection is three coroutines on the client's I/O thread, raced with `||`: the reader
// (answers pings, dispatches events), the writer (the only one that writes, so one write is in
// flight at a time) and a watchdog that gives up when the service stops pinging. When any of
// them ends the others are cancelled and the WebSocket is dropped, never reused.

#include "realtime/socketio.hpp"

#include "api/http_headers.hpp"
#include "realtime/origin.hpp"
#include "realtime/protocol.hpp"
#include "realtime/transport.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>

namespace bv::realtime::socketio {

namespace {

namespace net = boost::asio;
using boost::system::error_code;
using nlohmann::json;
using namespace net::experimental::awaitable_operators;

constexpr auto with_error = net::as_tuple(net::use_awaitable);
constexpr std::string_view engine_path = "/socket.io/?EIO=4&transport=websocket";
constexpr std::size_t largest_message = 16u << 20;
constexpr std::chrono::milliseconds close_wait{1000};
// How often a reader that waits for room looks again.
constexpr std::chrono::milliseconds room_poll{10};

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
    Connection(net::io_context& io, const json& auth)
        : transport(io), outgoing(io, outgoing_capacity), watchdog(io), protocol(auth) {}
    Transport transport;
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

// Whether the loops' race has been decided. A cancellation that arrives while a loop is between
// two operations (resuming from the last one) reaches no operation; the coroutine's state keeps
// it, and every loop asks before it waits again, or it would wait for ever.
bool cancelled(const net::cancellation_state& state) {
    return state.cancelled() != net::cancellation_type::none;
}

net::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
    net::steady_timer timer(co_await net::this_coro::executor);
    timer.expires_after(duration);
    co_await timer.async_wait(with_error);
}

} // namespace

class Client::Impl {
public:
    explicit Impl(ClientBuilder config)
        : config_(std::move(config)), work_(net::make_work_guard(io_)) {}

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

    auto connection = std::make_shared<Connection>(io_, config_.auth_);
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
    auto opened =
        co_await c.transport.open(origin, engine_path, config_.headers_, config_.connect_timeout_);
    if (!opened) co_return opened;

    // The open packet, the connect request and the namespace's answer.
    for (;;) {
        auto frame = co_await c.transport.read(largest_message);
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
            const auto ec = co_await c.transport.write(*step.reply);
            if (ec) co_return std::unexpected(describe("write", ec));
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
        const auto state = co_await net::this_coro::cancellation_state;
        if (cancelled(state)) co_return;
        co_await sleep_for(room_poll);
        c.expect_ping();
    }
}

net::awaitable<Ending> Client::Impl::read_loop(Connection& c) {
    co_await net::this_coro::throw_if_cancelled(false);
    for (;;) {
        co_await wait_for_room(c);
        const auto state = co_await net::this_coro::cancellation_state;
        if (cancelled(state)) co_return Ending{false, "stopped"};
        auto frame = co_await c.transport.read(largest_message);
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
        const auto state = co_await net::this_coro::cancellation_state;
        if (cancelled(state)) co_return Ending{false, "stopped"};
        auto [ec, item] = co_await c.outgoing.async_receive(with_error);
        if (ec) co_return Ending{false, "stopped"};
        if (item.close) {
            co_await (c.transport.write("41") || sleep_for(timeout));
            co_await (c.transport.close() || sleep_for(timeout));
            co_return Ending{false, "closed"};
        }
        if (!item.completion) c.pong_queued = false;
        // A service that stops reading would hold the write, and everything queued behind it,
        // for ever: past the deadline the connection is given up.
        error_code written = net::error::operation_aborted;
        bool stalled = false;
        try {
            auto outcome = co_await (c.transport.write(item.text) || sleep_for(timeout));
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
        const auto state = co_await net::this_coro::cancellation_state;
        if (cancelled(state)) co_return Ending{false, "stopped"};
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
        if (auto connection = connection_.lock()) connection->transport.drop();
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
