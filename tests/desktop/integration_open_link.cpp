// Opening links through a stand-in opener on PATH that records its arguments, and the entry for
// start at login read back by GLib's own desktop-entry reader (`gio launch`), which starts the
// program at paths full of awkward characters.

#include "desktop/autostart.hpp"
#include "desktop/open_link.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bv::desktop {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A script at `path` that writes its arguments (one a line, after its own name) to `record` and
// exits with `status`.
void write_recorder(const fs::path& path, const fs::path& record, int status) {
    std::ofstream(path) << "#!/bin/sh\n"
                        << "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                           "done; } > '"
                        << record.string() << ".tmp'\n"
                        << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n"
                        << "exit " << status << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

class OpenLink : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        ::setenv("PATH", (dir_.path().string() + ":" + saved_path_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

    // Opens the link with an opener exiting with `status`; gives the recorded arguments (empty
    // when the opener did not run) and the standard error written.
    std::pair<std::string, std::string> open(std::string_view link, int status = 0) {
        const auto record = dir_.path() / "args";
        fs::remove(record);
        write_recorder(dir_.path() / "xdg-open", record, status);
        ::testing::internal::CaptureStderr();
        open_link(link); // returns once the opener has exited
        const auto err = ::testing::internal::GetCapturedStderr();
        return {fs::exists(record) ? read(record) : std::string(), err};
    }

    test::TempDir dir_;
    std::string saved_path_;
};

TEST_F(OpenLink, HandsTheLinkAsOneArgumentWithoutAShell) {
    const auto opener = (dir_.path() / "xdg-open").string();
    struct Case {
        std::string name, link;
    };
    const std::vector<Case> cases = {
        {"plain", "https://files.example.com/a/report.pdf?sig=1&x=2"},
        {"scheme alone", "https://"},
        {"shell words", "https://e.com/$(touch pwned);`id`|x 'q' \"d\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(open(c.link), std::pair(opener + "\n" + c.link + "\n", std::string())) << c.name;
    }
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenLink, RefusesAnythingButHttpsSilently) {
    for (const auto* link : {"http://e.com", "HTTPS://e.com", " https://e.com",
                             "file:///etc/passwd", "-https://e.com", "https:/", ""})
        EXPECT_EQ(open(link), std::pair(std::string(), std::string())) << link;
}

TEST_F(OpenLink, AFailingOpenerGivesOneLine) {
    const auto [args, err] = open("https://e.com/a\nb", 3);
    EXPECT_FALSE(args.empty());
    EXPECT_EQ(err,
              "[brambleview] could not open link: Launcher \"xdg-open\" \"https://e.com/a\\x0Ab\" "
              "failed with exit status 3\n");
}

TEST_F(OpenLink, AMissingOpenerGivesOneLine) {
    ::setenv("PATH", dir_.path().c_str(), 1); // holds no opener
    ::testing::internal::CaptureStderr();
    open_link("https://e.com");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[brambleview] could not open link: No such file or directory\n");
}

// GLib's reader refuses an entry whose program it cannot find before expanding "%%", so a path
// holding "%" is checked by its text alone (DesktopEntry tests in unit_login_files.cpp).
TEST(DesktopEntryRead, GioStartsTheProgramAtAwkwardPaths) {
    if (::system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "gio is not installed";
    test::TempDir dir;
    const auto record = dir.path() / "ran";
    const std::vector<std::string> names = {"plain",     "with blanks",        "a \"quoted\" name",
                                            "it's",      "$HOME and `id`",     "back\\slash",
                                            "tab\there", "semi;colon|pipe&amp"};
    for (const auto& name : names) {
        const auto folder = dir.path() / ("dir " + name);
        fs::create_directories(folder);
        const auto program = folder / name;
        write_recorder(program, record, 0);
        const auto entry_path = dir.path() / "Brambleview.desktop";
        std::ofstream(entry_path) << autostart_desktop_entry(
            {.name = "Brambleview", .path = program.string()});
        fs::remove(record);
        const auto command = "gio launch '" + entry_path.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(::system(command.c_str()), 0) << name << "\n" << read(entry_path);
        ASSERT_TRUE(test::wait_until([&] { return fs::exists(record); })) << name;
        EXPECT_EQ(read(record), program.string() + "\n") << name << ": started with no arguments";
    }
}

} // namespace
} // namespace bv::desktop
