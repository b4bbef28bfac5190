// The configuration side of the Socket.IO client; connecting lives with the I/O in socketio.cpp.

#include "realtime/socketio.hpp"

namespace bv::realtime::socketio {

// Headers are appended, not replaced, so naming one twice keeps both in call order; every setter
// returns the builder so calls chain.
ClientBuilder& ClientBuilder::header(std::string name, std::string value) {
    headers_.emplace_back(std::move(name), std::move(value));
    return *this;
}

ClientBuilder& ClientBuilder::auth(nlohmann::json auth) {
    // A later call replaces the earlier auth payload.
    auth_ = std::move(auth);
    return *this;
}

ClientBuilder& ClientBuilder::on(std::string event, Handler handler) {
    // One handler per event name: registering the same event again replaces the earlier handler.
    handlers_[std::move(event)] = std::move(handler);
    return *this;
}

ClientBuilder& ClientBuilder::on_close(std::function<void()> handler) {
    on_close_ = std::move(handler);
    return *this;
}

ClientBuilder& ClientBuilder::on_error(std::function<void(const std::string&)> handler) {
    on_error_ = std::move(handler);
    return *this;
}

ClientBuilder& ClientBuilder::connect_timeout(std::chrono::milliseconds timeout) {
    connect_timeout_ = timeout;
    return *this;
}

ClientBuilder& ClientBuilder::write_timeout(std::chrono::milliseconds timeout) {
    write_timeout_ = timeout;
    return *this;
}

// The callback is only stored here; the builder itself never calls it.
ClientBuilder& ClientBuilder::paced(std::function<bool()> has_room) {
    has_room_ = std::move(has_room);
    return *this;
}

// Null when no handler is registered for the event; otherwise the pointer refers into the
// builder's own table and must not outlive the builder.
const Handler* ClientBuilder::handler(std::string_view event) const {
    const auto it = handlers_.find(event);
    return it == handlers_.end() ? nullptr : &it->second;
}

} // namespace bv::realtime::socketio
