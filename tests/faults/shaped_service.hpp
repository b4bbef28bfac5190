#pragma once
// The service on loopback as a misbehaving one answers: sign-in and the session check work as
// usual for one agent, and the conversation list is answered in a shape the test chooses (a body
// given whole, a body of a fixed size streamed without end of content until its length, or a
// body that never ends). A list body is cut off after 64 MiB, more than any client within its
// limit takes. Every other inbox call succeeds with nothing in it.

#include "support/loopback.hpp"

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>

namespace bv::faults {

inline constexpr const char* agent_email = "ada@example.com";
inline constexpr const char* agent_password = "right-pw";
inline constexpr const char* agent_token = "tok-ada";

struct ListShape {
    enum class Kind {
        Whole,   // `body` as it stands
        Sized,   // a JSON array of `bytes` bytes, announced by its length and streamed
        Endless, // a 200 answer whose chunked body has no end
    };
    Kind kind = Kind::Whole;
    std::string body;
    std::size_t bytes = 0;

    static ListShape whole(std::string body) { return {Kind::Whole, std::move(body), 0}; }
    static ListShape sized(std::size_t bytes) { return {Kind::Sized, {}, bytes}; }
    static ListShape endless() { return {Kind::Endless, {}, 0}; }
};

class ShapedService {
public:
    explicit ShapedService(ListShape shape);
    ShapedService(const ShapedService&) = delete;
    ShapedService& operator=(const ShapedService&) = delete;

    std::string base_url() const { return https_.base_url(); }
    // Bytes of list bodies handed to the connection so far, over all list requests: a streamed
    // body counts as the client takes it, a whole body counts whole as it is answered.
    std::size_t list_bytes_sent() const { return sent_.load(); }
    // List requests received so far.
    int list_requests() const { return lists_.load(); }

private:
    ListShape shape_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<int> lists_{0};
    test::LoopbackHttps https_; // last: it stops before what its handlers touch goes
};

} // namespace bv::faults
