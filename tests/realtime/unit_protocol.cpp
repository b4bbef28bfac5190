// The live connection's packet handling, frame by frame, without a socket.

#include "realtime/protocol.hpp"
#include "realtime/queue.hpp"

#include <gtest/gtest.h>

namespace bv::realtime::socketio {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Phase = Protocol::Phase;

// An Engine.IO open packet: type 0 followed by a JSON object. Its pingInterval 300 and pingTimeout
// 2000 become Timing{300ms, 2000ms} in the tests below.
constexpr std::string_view open_packet =
    R"(0{"sid":"s1","upgrades":[],"pingInterval":300,"pingTimeout":2000,"maxPayload":1000000})";

// A protocol that has opened and been admitted to the namespace.
Protocol admitted() {
    // The open packet makes the protocol send its connect request. The "40" answer carrying a sid
    // then moves it to Phase::Connected.
    Protocol protocol(json{{"token", "t"}});
    protocol.receive(open_packet);
    protocol.receive(R"(40{"sid":"x"})");
    return protocol;
}

// On the open packet the protocol replies "40" followed by the auth object given to its
// constructor, and moves to Connecting. A ping "2" is already answered with "3" in that phase. An
// event that arrives before the namespace answer is not handed over, and that answer is what sets
// connected.
TEST(Protocol, OpensAndConnectsWithTheAuthObject) {
    Protocol protocol(json{{"token", "tok"}});
    auto opened = protocol.receive(open_packet);
    EXPECT_EQ(opened.reply, R"(40{"token":"tok"})");
    EXPECT_EQ(opened.timing, (Timing{300ms, 2000ms}));
    EXPECT_TRUE(opened.pinged);
    EXPECT_EQ(protocol.phase(), Phase::Connecting);

    auto ping = protocol.receive("2");
    EXPECT_EQ(ping.reply, "3");
    EXPECT_TRUE(ping.pong);
    EXPECT_FALSE(ping.connected);

    EXPECT_FALSE(protocol.receive(R"(42["message:new",{}])").event)
        << "no events before the answer";
    EXPECT_TRUE(protocol.receive(R"(40{"sid":"x"})").connected);
    EXPECT_EQ(protocol.phase(), Phase::Connected);
}

// Every handshake failure leaves the protocol in Phase::Ended with failed set and no reply. A
// refusal message longer than 300 characters is cut to 300, followed by an ellipsis, so 5000 x's
// give 300 x's and "…".
TEST(Protocol, EndsTheHandshakeWithAReason) {
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        std::string reason;
    };
    const std::string long_reason(5000, 'x');
    const Case cases[] = {
        {"no open packet", {"40"}, "Engine.IO: no open packet"},
        {"unreadable open packet", {"0{"}, "Engine.IO: unreadable open packet"},
        {"open packet not an object", {"0[]"}, "Engine.IO: unreadable open packet"},
        {"refused",
         {std::string(open_packet), R"(44{"message":"not welcome here","data":{}})"},
         "the service refused the connection: not welcome here"},
        {"refused without a message",
         {std::string(open_packet), "44{}"},
         "the service refused the connection: no reason given"},
        {"refused at length",
         {std::string(open_packet), "44" + json{{"message", long_reason}}.dump()},
         "the service refused the connection: " + long_reason.substr(0, 300) + "…"},
        {"closed", {std::string(open_packet), "1"}, "the service closed the connection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Protocol protocol(json::object());
        // Earlier frames only set up the state; just the last step is checked.
        Step last;
        for (const auto& frame : c.frames)
            last = protocol.receive(frame);
        ASSERT_TRUE(last.ending.has_value());
        EXPECT_TRUE(last.ending->failed);
        EXPECT_EQ(last.ending->description, c.reason);
        EXPECT_FALSE(last.reply);
        EXPECT_EQ(protocol.phase(), Phase::Ended);
    }
}

// A missing, negative or non-numeric interval or timeout falls back to the Timing{} defaults. An
// interval of the largest 64-bit unsigned value is capped at 24 hours, while a timeout of 1 ms is
// kept.
TEST(Protocol, ReadsTheOpenPacketsTimingWithinBounds) {
    struct Case {
        const char* name;
        std::string open;
        Timing timing;
    };
    const Case cases[] = {
        {"missing: defaults", "0{}", Timing{}},
        {"negative or text: defaults", R"(0{"pingInterval":-1,"pingTimeout":"5"})", Timing{}},
        {"huge: a day", R"(0{"pingInterval":18446744073709551615,"pingTimeout":1})",
         Timing{24h, 1ms}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Protocol protocol(json::object());
        EXPECT_EQ(protocol.receive(c.open).timing, c.timing);
    }
}

// Once admitted, a "42" frame hands over its name and the arguments after the name, and the digits
// of an acknowledgement id (17) are skipped. "/," names the main namespace, while events for other
// namespaces are dropped. A binary event keeps its name but has nullopt arguments. Malformed
// frames give nothing and do not end the session. Only 1, 41 and 44 end it, and only 44 counts as
// failed.
TEST(Protocol, HandsOverEventsAnswersPingsAndEnds) {
    struct Case {
        const char* name;
        std::string frame;
        std::optional<std::string> event; // name of the handed-over event
        std::optional<json> arguments;    // none: binary
        std::optional<Ending> ending;
        std::optional<std::string> reply;
    };
    const Case cases[] = {
        {"event",
         R"(42["message:new",{"conversationId":"c1"}])",
         "message:new",
         json::parse(R"([{"conversationId":"c1"}])"),
         {},
         {}},
        {"event with an acknowledgement id",
         R"(4217["conversation:new",1,2])",
         "conversation:new",
         json::array({1, 2}),
         {},
         {}},
        {"main namespace named", R"(42/,["message:new"])", "message:new", json::array(), {}, {}},
        {"other namespace", R"(42/admin,["message:new"])", {}, {}, {}, {}},
        {"binary event",
         R"(451-["message:new",{"_placeholder":true,"num":0}])",
         "message:new",
         std::nullopt,
         {},
         {}},
        {"name not a text", R"(42[1,{}])", {}, {}, {}, {}},
        {"not JSON", R"(42["message:new",)", {}, {}, {}, {}},
        {"empty frame", "", {}, {}, {}, {}},
        {"ping with data", "2probe", {}, {}, {}, "3probe"},
        {"Engine.IO close", "1", {}, {}, Ending{false, "closed by the service"}, {}},
        {"Socket.IO disconnect", "41", {}, {}, Ending{false, "the service ended the session"}, {}},
        {"connect error", "44{}", {}, {}, Ending{true, "the service refused the session"}, {}},
        {"unknown packets", "4943", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly admitted protocol, so an ending in one case cannot
        // affect the next.
        auto protocol = admitted();
        const auto step = protocol.receive(c.frame);
        ASSERT_EQ(step.event.has_value(), c.event.has_value());
        if (c.event) {
            EXPECT_EQ(step.event->name, *c.event);
            EXPECT_EQ(step.event->payload.arguments, c.arguments);
        }
        EXPECT_EQ(step.ending, c.ending);
        EXPECT_EQ(step.reply, c.reply);
        if (c.ending) {
            EXPECT_EQ(protocol.phase(), Phase::Ended);
            // Once ended, even a ping gets no reply.
            EXPECT_FALSE(protocol.receive("2").reply) << "nothing after the end";
        }
    }
}

// With Limits{3, 100}, has_room turns false at three items, or once the held content is over 100
// bytes. For example, after one pop two 10-byte notes are left, and a 200-byte note pushes it
// over. push keeps events past either limit. A closed queue reports room even while it is over the
// byte limit.
TEST(EventsQueue, HasRoomBelowItsItemAndByteLimits) {
    Queue<Event> queue(std::make_shared<Wakeup>(), Limits{3, 100});
    const auto note = [](std::size_t bytes) {
        return Event{Notification{"c", std::nullopt, std::nullopt, std::string(bytes, 'x')}};
    };
    queue.push(note(10));
    queue.push(note(10));
    EXPECT_TRUE(queue.has_room());
    queue.push(note(10));
    EXPECT_FALSE(queue.has_room()) << "three items";
    queue.pop();
    EXPECT_TRUE(queue.has_room());
    queue.push(note(200));
    EXPECT_FALSE(queue.has_room()) << "over the bytes";
    EXPECT_EQ(queue.size(), 3u) << "pushing past the limits still keeps the event";
    queue.pop();
    queue.pop();
    queue.pop();
    EXPECT_TRUE(queue.has_room());
    queue.push(note(200));
    queue.close();
    EXPECT_TRUE(queue.has_room()) << "a closed queue takes nothing";
}

} // namespace
} // namespace bv::realtime::socketio
