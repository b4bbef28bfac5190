// Delivering notifications to a real notification server (dunst, which prints each one it
// receives), and the lines written when no server is there. Runs inside notify_env.sh; the mode
// decides which cases apply (GTEST_FILTER per ctest entry).

#include "notify/outbox.hpp"
#include "notify/show.hpp"
#include "support/support.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bv {
namespace {

// The program has its application object before any notification is sent.
class Application : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "notify_integration";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};
const auto* const application = ::testing::AddGlobalTestEnvironment(new Application);

std::string read_file(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Runs `work` on a thread of its own, as the effect runner's blocking pool does, and gives what
// it wrote to standard error.
template <typename Work>
std::string on_worker(Work work) {
    ::testing::internal::CaptureStderr();
    std::thread(work).join();
    return ::testing::internal::GetCapturedStderr();
}

TEST(Dunst, ReceivesEachNotificationFromWorkerThreadsAsSent) {
    const char* log = std::getenv("BV_NOTIFY_LOG");
    ASSERT_NE(log, nullptr) << "run inside notify_env.sh dunst";

    EXPECT_EQ(on_worker([] { notify::prepare(); }), "") << "a running server is not reported";

    struct Case {
        std::string name, title, body, body_sent;
    };
    const std::vector<Case> cases = {
        {"plain", "New message · Ann", "Is the order on its way?", "Is the order on its way?"},
        {"markup is shown as typed", "Team · Bo", "use <b>bold</b> & see",
         "use &lt;b&gt;bold&lt;/b&gt; &amp; see"},
        {"non-ASCII", "Neue Nachricht · Jürgen", "Grüße — ok…", "Grüße — ok…"},
        // A name as the inbox isolates it: the direction controls reach the server as they are.
        {"isolated name", "New message · \u2068\u202Egnp.exe\u202C\u2069", "\u2067see\u2069",
         "\u2067see\u2069"},
    };
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> senders;
    for (const auto& c : cases)
        senders.emplace_back([&c] { notify::show(c.title, c.body); });
    for (auto& s : senders)
        s.join();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "deliveries are not reported";

    ASSERT_TRUE(test::wait_until([&] {
        const auto printed = read_file(log);
        for (const auto& c : cases)
            if (printed.find("body: '" + c.body_sent + "'\n") == std::string::npos) return false;
        return true;
    })) << "dunst printed:\n"
        << read_file(log);
    const auto printed = read_file(log);
    for (const auto& c : cases) {
        EXPECT_EQ(count(printed, "summary: '" + c.title + "'\n"), 1u) << c.name << "\n" << printed;
        EXPECT_EQ(count(printed, "body: '" + c.body_sent + "'\n"), 1u) << c.name << "\n" << printed;
    }
    EXPECT_EQ(count(printed, "appname: 'Brambleview'\n"), cases.size()) << printed;

    // The notifications as the daemon received them, kept with the screenshots.
    std::filesystem::create_directories(BV_SCREENSHOT_DIR);
    std::ofstream(BV_SCREENSHOT_DIR "/notifications_received.txt") << printed;
}

// A flood of notifications, posted from many threads at once as live events bring them: the
// outbox never has more calls under way than its senders, so the bus refuses none; what finds the
// queue full is dropped with one line each, and the server receives every other one.
TEST(Dunst, AFloodIsDeliveredAFewAtATimeAndEveryDropIsOneLine) {
    const char* log = std::getenv("BV_NOTIFY_LOG");
    ASSERT_NE(log, nullptr) << "run inside notify_env.sh dunst";
    const auto before = count(read_file(log), "summary: 'Flood");
    constexpr std::size_t posted = 1000, posters = 8;
    notify::Outbox outbox({.senders = 2, .waiting = 16, .deadline = std::chrono::seconds(30)});

    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < posters; ++t) {
        threads.emplace_back([&outbox, t] {
            for (std::size_t n = t; n < posted; n += posters)
                outbox.post("Flood " + std::to_string(n), "Are you there?");
        });
    }
    for (auto& t : threads)
        t.join();
    const bool settled = test::wait_until([&] {
        const auto c = outbox.counts();
        return c.delivered + c.dropped == posted;
    });
    const std::string lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settled) << outbox.counts().delivered << " delivered, " << outbox.counts().dropped
                         << " dropped";
    const auto counts = outbox.counts();
    // The first ones posted find the queue empty, so at least a queue's worth is delivered; more
    // only when the senders take some before the posters have filled it, which load decides.
    EXPECT_GE(counts.delivered, 16u) << "the queue was not used in full";
    EXPECT_GE(counts.dropped, 1u) << "nothing waited: the flood was no flood";
    EXPECT_EQ(count(lines, "[brambleview] notification failed: too many notifications waiting\n"),
              counts.dropped)
        << lines.substr(0, 2000);
    EXPECT_EQ(count(lines, "\n"), counts.dropped) << "other lines: " << lines.substr(0, 2000);
    EXPECT_EQ(lines.find("pending replies"), std::string::npos);
    EXPECT_TRUE(test::wait_until([&] {
        return count(read_file(log), "summary: 'Flood") - before == counts.delivered;
    })) << count(read_file(log), "summary: 'Flood") - before
        << " received of " << counts.delivered;
}

// A notification that waited past its deadline behind a delivery that hung is dropped with one
// line when its turn comes, instead of being shown long after the fact.
TEST(Dunst, ANotificationNotSentInTimeIsDroppedWithOneLine) {
    constexpr auto deadline = std::chrono::seconds(2);
    std::mutex mutex;
    std::condition_variable changed;
    bool hanging = false, released = false;
    notify::Outbox outbox({.senders = 1, .waiting = 8, .deadline = deadline},
                          [&](const std::string& title, const std::string& body) {
                              std::unique_lock lock(mutex);
                              if (!hanging) {
                                  // The first delivery hangs, as on a server that stopped
                                  // answering, until the test lets it go on.
                                  hanging = true;
                                  changed.notify_all();
                                  changed.wait(lock, [&] { return released; });
                              }
                              lock.unlock();
                              notify::show(title, body);
                          });
    ::testing::internal::CaptureStderr();
    outbox.post("Late 0", "first");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return hanging; }));
    }
    const auto posted_at = std::chrono::steady_clock::now();
    for (int n = 1; n <= 3; ++n)
        outbox.post("Late " + std::to_string(n), "behind the hung one");
    // Their deadline passes while the first delivery hangs.
    EXPECT_TRUE(
        test::wait_until([&] { return std::chrono::steady_clock::now() > posted_at + deadline; }));
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    const bool settled = test::wait_until([&] {
        const auto c = outbox.counts();
        return c.delivered + c.dropped == 4;
    });
    const std::string lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settled);
    EXPECT_EQ(outbox.counts().delivered, 1u);
    EXPECT_EQ(outbox.counts().dropped, 3u);
    EXPECT_EQ(lines, "[brambleview] notification failed: not sent in time\n"
                     "[brambleview] notification failed: not sent in time\n"
                     "[brambleview] notification failed: not sent in time\n");
}

// A delivery that fails in an unexpected way is one dropped notification with its line, never
// counted as delivered.
TEST(NoService, ADeliveryThatThrowsIsCountedAsDropped) {
    notify::Outbox outbox({.senders = 1, .waiting = 8, .deadline = std::chrono::seconds(30)},
                          [](const std::string&, const std::string&) {
                              throw std::runtime_error("the bus went away");
                          });
    ::testing::internal::CaptureStderr();
    outbox.post("Title", "body");
    const bool settled = test::wait_until([&] {
        const auto c = outbox.counts();
        return c.delivered + c.dropped == 1;
    });
    const std::string lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settled);
    EXPECT_EQ(outbox.counts().delivered, 0u);
    EXPECT_EQ(outbox.counts().dropped, 1u);
    EXPECT_EQ(lines, "[brambleview] notification failed: unexpected error\n");
}

// No server on the bus, or no bus at all: one line each, and nothing else happens.
TEST(NoService, EachCallWritesItsOneLine) {
    struct Case {
        std::string name;
        void (*call)();
        std::string prefix;
    };
    const std::vector<Case> cases = {
        {"prepare", [] { notify::prepare(); }, "[brambleview] notifications unavailable: "},
        {"show", [] { notify::show("Title", "Body"); }, "[brambleview] notification failed: "},
    };
    for (const auto& c : cases) {
        const auto line = on_worker(c.call);
        EXPECT_EQ(line.rfind(c.prefix, 0), 0u) << c.name << ": " << line;
        EXPECT_GT(line.size(), c.prefix.size() + 1) << c.name << ": the error is named: " << line;
        EXPECT_EQ(count(line, "\n"), 1u) << c.name << ": " << line;
        EXPECT_EQ(line.back(), '\n') << c.name;
    }
}

TEST(Dunst, ControlCharactersNeverReachTheServerAndANulCutsNothing) {
    const char* log = std::getenv("BV_NOTIFY_LOG");
    ASSERT_NE(log, nullptr) << "run inside notify_env.sh dunst";
    const std::string title = "New message \u00B7 A\x1B[2Jnn\x07";
    using namespace std::string_literals;
    const std::string body = "first\0second \x1B]0;owned\x07 third\x08\x7F"s;
    on_worker([&] { notify::show(title, body); });
    ASSERT_TRUE(test::wait_until([&] {
        return read_file(log).find("summary: 'New message \u00B7 A[2Jnn'\n") != std::string::npos;
    })) << "dunst printed:\n"
        << read_file(log);
    const auto printed = read_file(log);
    EXPECT_NE(printed.find("body: 'firstsecond ]0;owned third'\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x1B'), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x07'), std::string::npos) << printed;
}

} // namespace
} // namespace bv
