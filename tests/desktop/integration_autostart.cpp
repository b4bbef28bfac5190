// Start at login against a real file system: a temporary HOME and XDG_CONFIG_HOME, this test
// program as the running executable.

#include "desktop/autostart.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bv::desktop {
namespace {

namespace fs = std::filesystem;

// A private HOME and XDG_CONFIG_HOME for one test; APPIMAGE unset.
class Autostart : public ::testing::Test {
protected:
    // Only home_ is created; config_ starts missing, so switching on must create it. APPIMAGE is
    // unset so the entry names this test program.
    void SetUp() override {
        home_ = dir_.path() / "home";
        config_ = dir_.path() / "config";
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        ::unsetenv("APPIMAGE");
    }
    // APPIMAGE is unset again because tests set it; HOME and XDG_CONFIG_HOME are left pointing
    // into the removed temporary folder.
    void TearDown() override { ::unsetenv("APPIMAGE"); }

    fs::path entry_file() const { return config_ / "autostart" / "Brambleview.desktop"; }

    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs a switch and gives its result and what it wrote to standard error.
    static std::pair<std::optional<bool>, std::string> set(bool on) {
        ::testing::internal::CaptureStderr();
        // Standard error is captured around the call, so each case can assert both the returned
        // state and the exact line written.
        const auto state = set_starts_at_login(on);
        return {state, ::testing::internal::GetCapturedStderr()};
    }

    test::TempDir dir_;
    fs::path home_, config_;
};

TEST_F(Autostart, SwitchesOnAndOffThroughTheEntryNamingThisProgram) {
    const auto entry = login_entry();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, "Brambleview");
    // Without APPIMAGE the registered path is this program, resolved through /proc/self/exe.
    EXPECT_EQ(fs::path(entry->path), fs::canonical("/proc/self/exe"));

    EXPECT_EQ(starts_at_login(), false);
    // Both the config folder and its autostart subfolder are missing here, and the switch still
    // succeeds with no line.
    EXPECT_EQ(set(true), std::pair(std::optional(true), std::string()))
        << "the missing folders are made";
    EXPECT_EQ(read(entry_file()), autostart_desktop_entry(*entry));
    EXPECT_EQ(starts_at_login(), true);
    EXPECT_EQ(set(true), std::pair(std::optional(true), std::string())) << "switching on again";
    EXPECT_EQ(read(entry_file()), autostart_desktop_entry(*entry));

    // Switching off deletes the file, and repeating it with no file still reports off silently.
    EXPECT_EQ(set(false), std::pair(std::optional(false), std::string()));
    EXPECT_FALSE(fs::exists(entry_file()));
    EXPECT_EQ(set(false), std::pair(std::optional(false), std::string()))
        << "switching off with no entry changes nothing";
}

// A dangling symlink counts as on, so the check looks at what sits at the path and not at its
// target.
TEST_F(Autostart, AnyEntryAtThePathCountsAsOn) {
    fs::create_directories(entry_file().parent_path());
    fs::create_symlink("/nowhere", entry_file());
    EXPECT_EQ(starts_at_login(), true);
}

TEST_F(Autostart, FallsBackToTheHomeConfigFolder) {
    struct Case {
        std::string name;
        const char* xdg; // nullptr: unset
    };
    // Unset, empty and relative XDG_CONFIG_HOME all fall back to HOME/.config, and each case
    // switches on and off so the next starts clean.
    for (const auto& c : {Case{"unset", nullptr}, Case{"empty", ""}, Case{"relative", "rel/dir"}}) {
        if (c.xdg)
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(set(true).first, true) << c.name;
        EXPECT_TRUE(fs::exists(home_ / ".config/autostart/Brambleview.desktop")) << c.name;
        EXPECT_EQ(set(false).first, false) << c.name;
        EXPECT_FALSE(fs::exists(home_ / ".config/autostart/Brambleview.desktop")) << c.name;
    }
    // The relative case would have written under "rel" in the current directory.
    EXPECT_FALSE(fs::exists("rel")) << "a relative XDG_CONFIG_HOME is never written to";
}

TEST_F(Autostart, TheConfigFolderItMakesIsPrivate) {
    ASSERT_EQ(set(true).first, true);
    struct stat info {};
    ASSERT_EQ(::stat(config_.c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, leaving only the permission bits to compare with
    // owner-only 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(Autostart, FailuresGiveOneLineAndTheStateInEffect) {
    const fs::path cwd = fs::current_path();
    // The working directory moves into the temporary folder, so the relative APPIMAGE names
    // resolve to the files created there.
    fs::current_path(dir_.path());
    std::ofstream(dir_.path() / "relative.AppImage") << "x";
    std::ofstream(dir_.path() / "app.AppImage") << "x";

    struct Case {
        std::string name;
        std::string appimage;
        bool already_on;
        std::string line;
        bool state;
    };
    // Relative.AppImage exists yet is refused as not absolute. When already on, the returned state
    // is true because the kept entry stays in effect. For a relative path that does not exist,
    // "doesn't exist" is reported, so existence is checked first.
    const std::vector<Case> cases = {
        {"relative APPIMAGE", "relative.AppImage", false,
         "[brambleview] start at login: app path is not absolute: relative.AppImage\n", false},
        {"relative APPIMAGE, already on", "relative.AppImage", true,
         "[brambleview] start at login: app path is not absolute: relative.AppImage\n", true},
        {"missing APPIMAGE, tested first", "missing/b.AppImage", false,
         "[brambleview] start at login: app path doesn't exist: missing/b.AppImage\n", false},
    };
    for (const auto& c : cases) {
        ::setenv("APPIMAGE", c.appimage.c_str(), 1);
        fs::remove_all(config_);
        if (c.already_on) {
            fs::create_directories(entry_file().parent_path());
            std::ofstream(entry_file()) << "kept";
        }
        EXPECT_EQ(set(true), std::pair(std::optional(c.state), c.line)) << c.name;
    }

    // The folder cannot be made: the operating system's description.
    ::setenv("APPIMAGE", (dir_.path() / "app.AppImage").c_str(), 1);
    fs::remove_all(config_);
    // A plain file where the config folder belongs makes folder creation fail; the line carries
    // the operating system's text and the state stays off.
    std::ofstream(config_) << "a file where the folder belongs";
    const auto [state, line] = set(true);
    EXPECT_EQ(state, false);
    EXPECT_EQ(line, "[brambleview] start at login: Not a directory\n");
    fs::current_path(cwd);
}

// APPIMAGE overrides the executable path. In the Exec line the path is double-quoted and "%" is
// written as "%%".
TEST_F(Autostart, AppImageIsThePathRegistered) {
    const auto appimage = dir_.path() / "Brambleview x86_64 100%.AppImage";
    std::ofstream(appimage) << "x";
    ::setenv("APPIMAGE", appimage.c_str(), 1);
    const auto entry = login_entry();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->path, appimage.string());
    ASSERT_EQ(set(true).first, true);
    EXPECT_NE(
        read(entry_file())
            .find("Exec=\"" + dir_.path().string() + "/Brambleview x86_64 100%%.AppImage\"\n"),
        std::string::npos)
        << read(entry_file());

    ::setenv("APPIMAGE", "/opt/\xff.AppImage", 1);
    EXPECT_FALSE(login_entry().has_value()) << "not UTF-8";
    EXPECT_EQ(starts_at_login(), std::nullopt);
    EXPECT_EQ(set(false), std::pair(std::optional<bool>(), std::string()))
        << "no change and no line";
    EXPECT_TRUE(fs::exists(entry_file()));
}

} // namespace
} // namespace bv::desktop
