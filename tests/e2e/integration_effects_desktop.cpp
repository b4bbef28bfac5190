// The effect runner's desktop commands against the real file system and processes: start at
// login switched through the autostart entry of a private configuration folder, and links handed
// to an opener found on PATH (a script of the test's own) without waiting for it.

#include "main/effects.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

namespace bv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_all(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DesktopEffects : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("HOME", (dir.path() / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        ::unsetenv("APPIMAGE");
        fs::create_directories(dir.path() / "home");
        fs::create_directories(dir.path() / "config");
    }

    // Runs the command on a thread of its own, as the runtime's workers do; fails the test
    // instead of hanging when no answer comes.
    Message run(Command command) {
        auto answer = std::async(std::launch::async, [&] { return effects.run(command); });
        if (answer.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "no answer within ten seconds";
            release();
            return answer.get();
        }
        return answer.get();
    }

    void release() { std::ofstream(dir.path() / "release").put('\n'); }

    test::TempDir dir;
    Effects effects{api::Api::create("https://localhost:1")};
};

TEST_F(DesktopEffects, StartAtLoginIsReadAndSwitchedThroughTheAutostartEntry) {
    const auto entry = dir.path() / "config" / "autostart" / "Brambleview.desktop";
    EXPECT_EQ(run(command::ReadAutostart{}), Message(Message::Autostart{AutostartState::Off}));

    EXPECT_EQ(run(command::SetAutostart{true}), Message(Message::Autostart{AutostartState::On}));
    ASSERT_TRUE(fs::exists(entry));
    const auto self = fs::read_symlink("/proc/self/exe").string();
    EXPECT_NE(read_all(entry).find("\nExec=\"" + self + "\"\n"), std::string::npos)
        << read_all(entry);
    EXPECT_EQ(run(command::ReadAutostart{}), Message(Message::Autostart{AutostartState::On}));

    EXPECT_EQ(run(command::SetAutostart{false}), Message(Message::Autostart{AutostartState::Off}));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(run(command::SetAutostart{false}), Message(Message::Autostart{AutostartState::Off}))
        << "nothing to delete is no failure";
}

TEST_F(DesktopEffects, ALinkGoesToTheOpenerAndNothingWaitsForTheBrowser) {
    // An opener that records its process and arguments and then stays until the test lets it go,
    // as an opener does that returns only when the browser ends. It also ends once its directory
    // is gone, so that a test that fails early leaves nothing running.
    const auto bin = dir.path() / "bin";
    fs::create_directories(bin);
    const auto args = dir.path() / "args";
    const auto pid_file = dir.path() / "pid";
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\n"
               << "echo $$ > '" << pid_file.string() << ".part'\n"
               << "mv '" << pid_file.string() << ".part' '" << pid_file.string() << "'\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args.string()
               << ".part'\n"
               << "mv '" << args.string() << ".part' '" << args.string() << "'\n"
               << "while [ ! -e '" << (dir.path() / "release").string() << "' ] && [ -d '"
               << bin.string() << "' ]; do sleep 0.05; done\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

    const std::string link = "https://files.example/a b.pdf?x=1&y=$HOME;rm -rf /";
    EXPECT_EQ(run(command::OpenLink{link}), Message(Message::Noop{}));
    // The opener is looked up on PATH when it starts, after the command's answer.
    const bool ran = test::wait_until([&] { return fs::exists(args); });
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(ran) << "the opener never ran";
    EXPECT_EQ(read_all(args), link + "\n") << "the link reaches the opener as one argument";

    // The opener is still running when the command has answered; let go, it ends, and the
    // program's thread that waited for it reaps it.
    const pid_t opener = std::stoi(read_all(pid_file));
    EXPECT_EQ(::kill(opener, 0), 0) << "the opener ended before it was let go";
    release();
    EXPECT_TRUE(test::wait_until([&] { return ::kill(opener, 0) != 0 && errno == ESRCH; }))
        << "the opener (process " << opener << ") is still running";
}

} // namespace
} // namespace bv
