#include "desktop/autostart.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

namespace bv::desktop {

namespace {

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            n = 1, cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            n = 2, cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            n = 3, cp = lead & 0x07;
        } else {
            return false;
        }
        if (i + n >= text.size()) return false; // cut short
        for (std::size_t k = 1; k <= n; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += n + 1;
    }
    return true;
}

std::optional<std::string> executable_path() {
#if defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
    path.resize(std::strlen(path.c_str()));
    return path;
#else
    std::string path(4096, '\0');
    const auto n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return std::nullopt;
    path.resize(static_cast<std::size_t>(n));
    return path;
#endif
}

// "HOME" when set and not empty, else the user database's home directory.
std::optional<std::string> home_directory() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return std::string(found->pw_dir);
    return std::nullopt;
}

struct Place {
    std::vector<std::string> folders; // from the outermost that may be missing to the file's own
    std::string file;
};

// Where the login item's file lies for this user; none without a home directory.
std::optional<Place> place(const LoginEntry& entry) {
#if defined(__APPLE__)
    const auto home = home_directory();
    if (!home) return std::nullopt;
    const auto folder = *home + "/Library/LaunchAgents";
    return Place{{folder}, folder + "/" + entry.name + ".plist"};
#else
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        config = xdg;
    } else {
        const auto home = home_directory();
        if (!home) return std::nullopt;
        config = *home + "/.config";
    }
    const auto folder = config + "/autostart";
    return Place{{config, folder}, folder + "/" + entry.name + ".desktop"};
#endif
}

std::string file_text(const LoginEntry& entry) {
#if defined(__APPLE__)
    return launch_agent_plist(entry);
#else
    return autostart_desktop_entry(entry);
#endif
}

bool present(const std::string& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0;
}

std::optional<bool> state_at(const LoginEntry& entry) {
    const auto where = place(entry);
    if (!where) return std::nullopt;
    return present(where->file);
}

std::string os_error(int error) {
    return std::strerror(error);
}

// The first failure of a switch, or none.
std::optional<std::string> switch_on(const LoginEntry& entry) {
    struct stat info {};
    if (::stat(entry.path.c_str(), &info) != 0) return "app path doesn't exist: " + entry.path;
    if (entry.path.empty() || entry.path.front() != '/')
        return "app path is not absolute: " + entry.path;
    const auto where = place(entry);
    if (!where) return std::string("Failed to find home directory");
    const auto text = file_text(entry);
    if (text.empty()) return "cannot register this path: " + entry.path;
    // Missing folders are made private when they are the configuration folder itself, as the
    // base-directory rules ask, and open to reading like their neighbours otherwise.
    for (std::size_t i = 0; i < where->folders.size(); ++i) {
        const bool config_root = where->folders.size() > 1 && i == 0;
        if (::mkdir(where->folders[i].c_str(), config_root ? 0700 : 0777) != 0 && errno != EEXIST)
            return os_error(errno);
    }
    const int fd = ::open(where->file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return os_error(errno);
    std::size_t written = 0;
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return os_error(error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return os_error(errno);
    return std::nullopt;
}

std::optional<std::string> switch_off(const LoginEntry& entry) {
    const auto where = place(entry);
    if (!where) return std::string("Failed to find home directory");
    if (::unlink(where->file.c_str()) != 0 && errno != ENOENT) return os_error(errno);
    return std::nullopt;
}

std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

} // namespace

std::optional<LoginEntry> login_entry() {
    const auto exe = executable_path();
    if (!exe) return std::nullopt;
    if (const char* appimage = std::getenv("APPIMAGE")) {
        if (!valid_utf8(appimage)) return std::nullopt;
        return LoginEntry{.name = "Brambleview", .path = appimage};
    }
    if (!valid_utf8(*exe)) return std::nullopt;
#if defined(__APPLE__)
    if (exe->find(".app/Contents/MacOS/") == std::string::npos) return std::nullopt;
    if (exe->starts_with("/Volumes/")) return std::nullopt;
    if (exe->find("/AppTranslocation/") != std::string::npos) return std::nullopt;
#else
    // A desktop entry cannot carry every byte: such a path is not offered at all.
    if (!desktop_exec_argument(*exe)) return std::nullopt;
#endif
    return LoginEntry{.name = "Brambleview", .path = *exe};
}

std::optional<bool> starts_at_login() {
    const auto entry = login_entry();
    if (!entry) return std::nullopt;
    return state_at(*entry);
}

std::optional<bool> set_starts_at_login(bool on) {
    const auto entry = login_entry();
    if (!entry) return std::nullopt;
    if (const auto failure = on ? switch_on(*entry) : switch_off(*entry)) {
        const auto line = "[brambleview] start at login: " + *failure + "\n";
        std::fputs(line.c_str(), stderr);
    }
    return state_at(*entry);
}

std::string launch_agent_plist(const LoginEntry& entry) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "  <dict>\n"
           "  <key>Label</key>\n"
           "  <string>" +
           escape_xml(entry.name) +
           "</string>\n"
           "  <key>AssociatedBundleIdentifiers</key>\n"
           "  <array></array>\n"
           "  <key>ProgramArguments</key>\n"
           "  <array><string>" +
           escape_xml(entry.path) +
           "</string></array>\n"
           "  <key>RunAtLoad</key>\n"
           "  <true/>\n"
           "  </dict>\n"
           "</plist>";
}

std::optional<std::string> desktop_exec_argument(std::string_view argument) {
    std::string out = "\"";
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
        case '`':
        case '$': // escaped for the quoting, and that backslash again for the string value
            out += "\\\\";
            out += c;
            break;
        case '\\': // escaped for the quoting, then each backslash again for the string value
            out += "\\\\\\\\";
            break;
        case '%':
            out += "%%";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) return std::nullopt;
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string autostart_desktop_entry(const LoginEntry& entry) {
    const auto exec = desktop_exec_argument(entry.path);
    if (!exec) return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           entry.name +
           "\n"
           "Exec=" +
           *exec +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

} // namespace bv::desktop
