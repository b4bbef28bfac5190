// Delivering notifications to a real notification server (dunst, which prints each one it
// receives), and the lines written when no server is there. Runs inside notify_env.sh; the mode
// decides which cases apply (GTEST_FILTER per ctest entry).

#include "notify/show.hpp"
#include "support/support.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

} // namespace
} // namespace bv
