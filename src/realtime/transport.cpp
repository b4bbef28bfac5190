#include "realtime/transport.hpp"

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>

namespace bv::realtime::socketio {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using boost::system::error_code;

constexpr auto with_error = net::as_tuple(net::use_awaitable);
constexpr std::size_t read_piece = 64u << 10;

using TlsStream = beast::ssl_stream<beast::tcp_stream>;
using IoHandler = net::any_completion_handler<void(error_code, std::size_t)>;
using DoneHandler = net::any_completion_handler<void(error_code)>;

// The TLS stream as the WebSocket's next layer, behind handlers of one type. Every operation of
// the WebSocket (a read, a write, a control frame, the HTTP upgrade, the closing handshake) hands
// its next layer a handler type of its own, and the TLS and TCP operations below were compiled
// again for each of them: most of this file's compile time. Erased here, they are compiled once.
// The TLS stream reads into the first non-empty buffer only, so a read passes just that one; a
// write passes its whole list, which the TLS stream joins into one record as before.
class TlsLayer {
public:
    using executor_type = TlsStream::executor_type;

    TlsLayer(net::io_context& io, ssl::context& tls) : tls_(io, tls) {}

    executor_type get_executor() noexcept { return tls_.get_executor(); }
    TlsStream& next_layer() noexcept { return tls_; }

    template <class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        return net::async_initiate<Token, void(error_code, std::size_t)>(
            [this](auto handler, const MutableBuffers& into) {
                net::mutable_buffer first;
                for (auto it = net::buffer_sequence_begin(into);
                     it != net::buffer_sequence_end(into) && first.size() == 0; ++it)
                    first = *it;
                start_read(first, IoHandler(std::move(handler)));
            },
            token, buffers);
    }

    template <class ConstBuffers, class Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        return net::async_initiate<Token, void(error_code, std::size_t)>(
            [this](auto handler, const ConstBuffers& from) {
                // One write at a time, so the list is reused.
                writing_.assign(net::buffer_sequence_begin(from), net::buffer_sequence_end(from));
                start_write(IoHandler(std::move(handler)));
            },
            token, buffers);
    }

    void start_teardown(beast::role_type role, DoneHandler handler) {
        beast::async_teardown(role, tls_, on_stream(std::move(handler)));
    }

private:
    // The layers below post to their handler's executor, which an erased handler's executor
    // cannot do in this Boost; they get the stream's, which runs on the same I/O context.
    template <class Handler>
    net::executor_binder<Handler, executor_type> on_stream(Handler handler) {
        return net::bind_executor(get_executor(), std::move(handler));
    }

    void start_read(net::mutable_buffer into, IoHandler handler) {
        tls_.async_read_some(into, on_stream(std::move(handler)));
    }

    void start_write(IoHandler handler) {
        tls_.async_write_some(writing_, on_stream(std::move(handler)));
    }

    TlsStream tls_;
    std::vector<net::const_buffer> writing_;
};

// The WebSocket's closing handshake ends with this: TLS's shutdown, then TCP's.
template <class Handler>
void async_teardown(beast::role_type role, TlsLayer& layer, Handler&& handler) {
    layer.start_teardown(role, DoneHandler(std::forward<Handler>(handler)));
}

using WebSocket = websocket::stream<TlsLayer>;

std::string describe(std::string_view step, const error_code& ec) {
    return std::string(step) + ": " + ec.message();
}

// The TLS stream copies the context's settings when it is made: the context is set up first.
ssl::context client_context(error_code& trust_ec) {
    ssl::context tls(ssl::context::tls_client);
    tls.set_default_verify_paths(trust_ec);
    tls.set_verify_mode(ssl::verify_peer);
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    return tls;
}

} // namespace

struct Transport::State {
    explicit State(net::io_context& io) : tls(client_context(trust_ec)), ws(io, tls) {}
    error_code trust_ec;
    ssl::context tls;
    WebSocket ws;
};

Transport::Transport(net::io_context& io) : state_(std::make_unique<State>(io)) {}

Transport::~Transport() = default;

net::awaitable<std::expected<void, std::string>>
Transport::open(const Origin& origin, std::string_view target, const Headers& headers,
                std::chrono::milliseconds timeout) {
    if (state_->trust_ec) co_return std::unexpected(describe("TLS trust store", state_->trust_ec));

    auto& ws = state_->ws;
    auto executor = co_await net::this_coro::executor;
    tcp::resolver resolver(executor);
    auto [resolve_ec, endpoints] =
        co_await resolver.async_resolve(origin.host, origin.port, with_error);
    if (resolve_ec) co_return std::unexpected(describe("resolving " + origin.host, resolve_ec));

    auto& socket = beast::get_lowest_layer(ws);
    socket.expires_after(timeout);
    auto [connect_ec, endpoint] = co_await socket.async_connect(endpoints, with_error);
    if (connect_ec) co_return std::unexpected(describe("connect", connect_ec));

    // SNI is for host names only; IP addresses are checked against the certificate's IP entries.
    auto& tls = ws.next_layer().next_layer();
    if (!origin.ip_literal && !SSL_set_tlsext_host_name(tls.native_handle(), origin.host.c_str()))
        co_return std::unexpected("TLS: the host name cannot be sent");
    tls.set_verify_callback(ssl::host_name_verification(origin.host));
    auto [tls_ec] = co_await tls.async_handshake(ssl::stream_base::client, with_error);
    if (tls_ec) co_return std::unexpected(describe("TLS handshake", tls_ec));
    socket.expires_never();

    ws.set_option(websocket::stream_base::timeout{timeout, websocket::stream_base::none(), false});
    ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        request.set(http::field::user_agent, "Brambleview");
        for (const auto& [name, value] : headers)
            request.set(name, value);
    }));
    // The size limit is read's, which can say what happened.
    ws.read_message_max(0);
    websocket::response_type response;
    auto [ws_ec] = co_await ws.async_handshake(response, origin.host_header(), target, with_error);
    if (ws_ec == websocket::error::upgrade_declined)
        co_return std::unexpected("WebSocket handshake: the service answered HTTP " +
                                  std::to_string(response.result_int()));
    if (ws_ec) co_return std::unexpected(describe("WebSocket handshake", ws_ec));
    co_return std::expected<void, std::string>{};
}

net::awaitable<std::expected<Frame, Ending>> Transport::read(std::size_t largest) {
    auto& ws = state_->ws;
    beast::flat_buffer buffer;
    for (;;) {
        auto [ec, size] = co_await ws.async_read_some(buffer, read_piece, with_error);
        if (ec == websocket::error::closed)
            co_return std::unexpected(Ending{false, "closed by the service"});
        if (ec) co_return std::unexpected(Ending{true, describe("read", ec)});
        if (buffer.size() > largest)
            co_return std::unexpected(
                Ending{true, "message too large: the service sent more than " +
                                 std::to_string(largest >> 20) + " MiB in one message"});
        if (ws.is_message_done())
            co_return Frame{beast::buffers_to_string(buffer.data()), !ws.got_text()};
    }
}

net::awaitable<error_code> Transport::write(std::string_view text) {
    auto& ws = state_->ws;
    ws.text(true);
    auto [ec, size] = co_await ws.async_write(net::buffer(text.data(), text.size()), with_error);
    co_return ec;
}

net::awaitable<void> Transport::close() {
    co_await state_->ws.async_close(websocket::close_code::normal, with_error);
}

void Transport::drop() {
    error_code ignored;
    beast::get_lowest_layer(state_->ws).socket().close(ignored);
}

} // namespace bv::realtime::socketio
