// The texts written for start at login: the launch agent's property list and the autostart
// entry's quoting.

#include "desktop/autostart.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bv::desktop {
namespace {

// The path's "&", "<" and ">" become XML entities, and the name fills Label; the whole text must
// match these fixed lines exactly.
TEST(LaunchAgent, IsTheFourteenLinesWithNameAndPathEscaped) {
    const LoginEntry entry{.name = "Brambleview",
                           .path = "/Applications/R&D <tools>/Brambleview.app/Contents/MacOS/b"};
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "  <dict>\n"
        "  <key>Label</key>\n"
        "  <string>Brambleview</string>\n"
        "  <key>AssociatedBundleIdentifiers</key>\n"
        "  <array></array>\n"
        "  <key>ProgramArguments</key>\n"
        "  <array><string>/Applications/R&amp;D &lt;tools&gt;/Brambleview.app/Contents/MacOS/b"
        "</string></array>\n"
        "  <key>RunAtLoad</key>\n"
        "  <true/>\n"
        "  </dict>\n"
        "</plist>";
    EXPECT_EQ(launch_agent_plist(entry), expected);
}

// Quotes and non-ASCII characters pass through unescaped, and the text ends without a line feed.
TEST(LaunchAgent, WritesOtherCharactersUnchanged) {
    const auto text = launch_agent_plist({.name = "Brambleview", .path = "/A/\"ü\" 'x'/b"});
    EXPECT_NE(text.find("<array><string>/A/\"ü\" 'x'/b</string></array>\n"), std::string::npos)
        << text;
    EXPECT_NE(text.back(), '\n') << "no line feed after the last line";
}

// The Exec value is always double-quoted. '"', "$", "`" and "\" get a backslash that is itself
// doubled, and "%" is doubled. A real newline or tab becomes the two-character escape. Any other
// control byte, or 0x7f, gives nullopt.
TEST(DesktopEntry, ExecArgumentIsQuotedForTheEntryRules) {
    struct Case {
        std::string name, path;
        std::optional<std::string> exec;
    };
    const std::vector<Case> cases = {
        {"plain", "/usr/bin/brambleview", R"("/usr/bin/brambleview")"},
        {"blanks", "/opt/my apps/b v", R"("/opt/my apps/b v")"},
        {"double quote", R"(/opt/a"b)", R"("/opt/a\\"b")"},
        {"single quote", "/opt/it's", R"("/opt/it's")"},
        {"dollar and backtick", "/opt/$HOME/`id`", R"("/opt/\\$HOME/\\`id\\`")"},
        {"backslash", R"(/opt/a\b)", R"("/opt/a\\\\b")"},
        {"percent", "/opt/100%/b%u", R"("/opt/100%%/b%%u")"},
        {"line break and tab", "/opt/a\nb\tc", R"("/opt/a\nb\tc")"},
        {"shell words", "/opt/a;b|c&d>e<f*g?h#i(j)~k", R"("/opt/a;b|c&d>e<f*g?h#i(j)~k")"},
        {"non-ASCII", "/home/jürgen/b", R"("/home/jürgen/b")"},
        {"other control byte", std::string("/opt/a\x01") + "b", std::nullopt},
        {"delete byte", "/opt/a\x7f", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop_exec_argument(c.path), c.exec) << c.name;
}

TEST(DesktopEntry, NamesTheProgramAsItsOnlyExecWord) {
    // The entry is six fixed lines, and the quoted program path is the only word after Exec=.
    EXPECT_EQ(autostart_desktop_entry({.name = "Brambleview", .path = "/opt/b v/brambleview"}),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Brambleview\n"
              "Exec=\"/opt/b v/brambleview\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    // A path with a byte that Exec cannot carry gives an empty string instead of an entry.
    EXPECT_EQ(autostart_desktop_entry({.name = "Brambleview", .path = "/opt/\x02"}), "")
        << "a path an entry cannot carry gives no entry";
}

} // namespace
} // namespace bv::desktop
