// The whole program (core, effect runner, renderer on the offscreen platform) under a flood of
// live events from the service stand-in: 1,000 new messages in the open conversation within one
// second while the window has focus (the stand-in stores each message as its event leaves, so the
// thread grows by 1,000 messages and the conversation moves to the top of the list), then 1,000
// visitor-message notifications without a message id within one second while it has none. For each
// flood it prints the requests the service received, the most connections to the service at once,
// the peak of threads, sockets and resident memory of this process, the resident memory once all is
// quiet again, the longest wait of the main thread, the open thread's length and the conversation's
// place in the list as the program shows them, and the notifications the server received.
//
// Run through bench/flood, which gives it a desktop of its own (tests/e2e/live_env.sh: private
// session bus, keyring, dunst as the notification server) and counts the lines the program wrote
// on standard error. The program runs in this process, so the figures include a little of the
// driver (the stand-in's control client and two sampling threads). The driver's own calls run on
// a thread beside the main one, which goes on processing the program's events meanwhile: the
// longest wait is the program's alone.

#include "harness/program.hpp"
#include "harness/stand_in.hpp"
#include "process_status.hpp"
#include "session_store/session_store.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using bv::e2e::ProgramUnderTest;
using bv::e2e::StandIn;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using bv::bench::read_status;
using bv::bench::sockets;
using bv::bench::Status;

constexpr int flood_events = 1000;
constexpr int flood_span_ms = 1000;
// The program counts as quiet once the service has had no request for this long.
constexpr auto quiet_for = 3s;

// Established TCP connections to `port` on loopback, from the client's side (IPv4 and IPv6).
long connections_to(int port) {
    long count = 0;
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const auto colon = remote.rfind(':');
            if (colon == std::string::npos || state != "01") continue;
            if (std::stoi(remote.substr(colon + 1), nullptr, 16) == port) ++count;
        }
    }
    return count;
}

// Samples this process every two milliseconds, and measures how late the main thread runs a call
// posted to it every five: the longest such delay is the longest time the window did not react.
class Watch {
public:
    explicit Watch(int port) : figures_(std::make_shared<Figures>()) {
        sampler_ = std::thread([this, port] {
            while (!stop_) {
                const Status s = read_status();
                const long socks = sockets();
                const long conns = connections_to(port);
                {
                    std::lock_guard lock(figures_->mutex);
                    figures_->peak_rss_kb = std::max(figures_->peak_rss_kb, s.rss_kb);
                    figures_->peak_threads = std::max(figures_->peak_threads, s.threads);
                    figures_->peak_sockets = std::max(figures_->peak_sockets, socks);
                    figures_->peak_connections = std::max(figures_->peak_connections, conns);
                }
                std::this_thread::sleep_for(2ms);
            }
        });
        prober_ = std::thread([this] {
            while (!stop_) {
                const auto sent = Clock::now();
                // The figures are shared: a probe may still be queued when the watch goes.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [figures = figures_, sent] {
                        const auto late = Clock::now() - sent;
                        std::lock_guard lock(figures->mutex);
                        figures->longest_wait = std::max(figures->longest_wait, late);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(5ms);
            }
        });
    }
    ~Watch() {
        stop_ = true;
        sampler_.join();
        prober_.join();
    }

    void print() const {
        std::lock_guard lock(figures_->mutex);
        const auto& f = *figures_;
        std::printf("  %-34s %ld\n", "peak threads", f.peak_threads);
        std::printf("  %-34s %ld\n", "peak sockets", f.peak_sockets);
        std::printf("  %-34s %ld\n", "peak connections to the service", f.peak_connections);
        std::printf("  %-34s %.1f MiB\n", "peak resident memory", f.peak_rss_kb / 1024.0);
        std::printf("  %-34s %.1f ms\n", "longest main-thread wait",
                    std::chrono::duration<double, std::milli>(f.longest_wait).count());
    }

private:
    struct Figures {
        std::mutex mutex;
        long peak_rss_kb = 0, peak_threads = 0, peak_sockets = 0, peak_connections = 0;
        Clock::duration longest_wait{};
    };
    std::shared_ptr<Figures> figures_;
    std::atomic<bool> stop_{false};
    std::thread sampler_, prober_;
};

// Runs `f` on a thread of its own while the main thread goes on processing the program's events,
// and gives its result. The driver shares the main thread with the program: a call to the
// stand-in blocks for a TLS handshake and an answer from a service busy with the flood, and made
// on the main thread it would hold up the program's events and count as the program's wait.
template <class F>
auto beside(ProgramUnderTest& program, F f) {
    auto result = std::async(std::launch::async, std::move(f));
    program.until([&] { return result.wait_for(0s) == std::future_status::ready; }, 120s);
    return result.get();
}

// The number of the service's last request, or `since` when none came after it.
long last_seq(ProgramUnderTest& program, const StandIn& stand_in, long since) {
    return beside(program, [&stand_in, since] {
        const auto log = stand_in.requests(since);
        return log.empty() ? since : log.back()["seq"].get<long>();
    });
}

// Lets the program run until the service has seen no request for `quiet_for` (or two minutes
// have passed); gives the requests made since `since` and the time from `start` to the last one.
std::pair<long, double> until_quiet(ProgramUnderTest& program, const StandIn& stand_in, long since,
                                    Clock::time_point start) {
    long seen = last_seq(program, stand_in, since);
    auto last_change = Clock::now();
    const auto give_up = Clock::now() + 120s;
    while (Clock::now() < give_up) {
        program.until([] { return false; }, 250ms);
        const long now = last_seq(program, stand_in, seen);
        if (now != seen) {
            seen = now;
            last_change = Clock::now();
        } else if (Clock::now() - last_change >= quiet_for &&
                   Clock::now() - start > std::chrono::milliseconds(flood_span_ms)) {
            break;
        }
    }
    return {seen - since, std::chrono::duration<double>(last_change - start).count()};
}

// Notifications the server has printed so far.
long notifications_received(ProgramUnderTest& program) {
    const char* path = std::getenv("BV_NOTIFY_LOG");
    if (!path) return -1;
    return beside(program, [file = std::string(path)] {
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        long count = 0;
        for (auto at = text.find("appname: 'Brambleview'"); at != std::string::npos;
             at = text.find("appname: 'Brambleview'", at + 1))
            ++count;
        return count;
    });
}

// `stored`: the service stores each new message as its event leaves.
void emit_flood(ProgramUnderTest& program, const StandIn& stand_in, const std::string& event,
                const json& payload, bool stored = false) {
    beside(program, [&] {
        return stand_in.control("POST", "emit",
                                {{"event", event},
                                 {"payload", payload},
                                 {"count", flood_events},
                                 {"spreadMs", flood_span_ms},
                                 {"store", stored}});
    });
}

void report_point(const char* point, const Status& s) {
    std::printf("  %-34s %.1f MiB, %ld threads, %ld sockets\n", point, s.rss_kb / 1024.0, s.threads,
                sockets());
}

int run() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known
    bv::e2e::gui_application();
    StandIn& stand_in = StandIn::shared();
    stand_in.reset();
    std::async(std::launch::async, [] { bv::session_store::clear(); }).get();

    ProgramUnderTest program(stand_in.base_url(), "en_US", ProgramUnderTest::Applied::NotKept);
    const auto ws = [&] { return program.app().screen.workspace(); };
    if (!program.until([&] { return program.on_sign_in(); }) ||
        !program.sign_in(StandIn::agent_email, stand_in.password()) || !program.until([&] {
            return ws() && ws()->list_loaded && ws()->connection == bv::ConnectionState::Live &&
                   stand_in.agent_announced();
        }))
        throw std::runtime_error("could not sign in and go live");
    if (ws()->conversations.size() < 2) throw std::runtime_error("the demo list is too short");
    // The open conversation is the list's last, so that the flood has it move to the top.
    const auto open_id = ws()->conversations.back().id;
    const auto other_id = ws()->conversations.front().id;
    program.post(bv::Message{bv::Message::WindowFocused{true}});
    program.post(bv::Message{bv::Message::OpenConversation{open_id}});
    if (!program.until([&] { return ws()->detail && ws()->detail->id == open_id; }))
        throw std::runtime_error("the conversation did not open");
    until_quiet(program, stand_in, last_seq(program, stand_in, 0), Clock::now());

    std::printf("flood of %d live events within %d ms\n", flood_events, flood_span_ms);
    report_point("idle before", read_status());

    {
        std::printf("new messages in the open conversation, window focused:\n");
        const auto shown_before = ws()->detail->messages.size();
        const auto place_before = ws()->conversations.size();
        const long since = last_seq(program, stand_in, 0);
        const auto start = Clock::now();
        std::optional<Watch> watch;
        watch.emplace(stand_in.port());
        emit_flood(program, stand_in, "message:new",
                   {{"conversationId", open_id},
                    {"message", {{"content", "Are you there?"}, {"senderType", "VISITOR"}}}},
                   true);
        const auto [requests, last] = until_quiet(program, stand_in, since, start);
        watch->print();
        watch.reset();
        std::printf("  %-34s %ld (last %.1f s after the first event)\n", "requests made", requests,
                    last);
        const auto& list = ws()->conversations;
        const auto place = std::ranges::find(list, open_id, &bv::api::ConversationSummary::id);
        std::printf("  %-34s %zu messages (%zu before, %d sent)\n", "open thread shown",
                    ws()->detail ? ws()->detail->messages.size() : 0, shown_before, flood_events);
        std::printf("  %-34s %s (%zu before)\n", "its place in the list",
                    place == list.end() ? "not shown"
                                        : std::to_string(place - list.begin() + 1).c_str(),
                    place_before);
        report_point("quiet after", read_status());
    }

    {
        std::printf("notifications without a message id, window unfocused:\n");
        program.post(bv::Message{bv::Message::WindowFocused{false}});
        program.until([] { return false; }, 200ms);
        const long received_before = notifications_received(program);
        const long since = last_seq(program, stand_in, 0);
        const auto start = Clock::now();
        std::optional<Watch> watch;
        watch.emplace(stand_in.port());
        emit_flood(program, stand_in, "notification:message",
                   {{"conversationId", other_id},
                    {"message", {{"content", "Hello?"}, {"senderType", "VISITOR"}}},
                    {"visitor", {{"userName", "Flood"}}}});
        // Notifications reach the server on their own time: wait until it has printed no new
        // one for the same quiet span.
        long received = notifications_received(program);
        auto changed = Clock::now();
        const auto give_up = Clock::now() + 120s;
        while (Clock::now() < give_up) {
            program.until([] { return false; }, 250ms);
            const long now = notifications_received(program);
            if (now != received) {
                received = now;
                changed = Clock::now();
            } else if (Clock::now() - changed >= quiet_for &&
                       Clock::now() - start > std::chrono::milliseconds(flood_span_ms)) {
                break;
            }
        }
        const auto [requests, last] = until_quiet(program, stand_in, since, start);
        (void)last;
        watch->print();
        watch.reset();
        std::printf("  %-34s %ld\n", "requests made", requests);
        std::printf("  %-34s %ld of %d\n", "notifications received", received - received_before,
                    flood_events);
        report_point("quiet after", read_status());
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& e) {
        std::cerr << "bench_flood: " << e.what() << "\n";
        return 1;
    }
}
