#include "desktop/open_link.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace bv::desktop {

namespace {

#if defined(__APPLE__)
const std::vector<std::string> opener = {"/usr/bin/open", "--"};
#else
const std::vector<std::string> opener = {"xdg-open"};
#endif

// The command line for the failure line: each word quoted, control bytes spelled out, so that a
// link holding a line break still gives one line.
std::string command_line(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += '"';
        for (const char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                out += hex;
            } else if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else {
                out += c;
            }
        }
        out += '"';
    }
    return out;
}

// Runs the opener and waits for it; the failure's description, or none.
std::optional<std::string> run(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const auto& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    // The p-variant looks the opener up on PATH where it is a bare name; no shell is involved.
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::string(std::strerror(error));

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::string(std::strerror(errno));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    const auto how = WIFEXITED(status)     ? "exit status " + std::to_string(WEXITSTATUS(status))
                     : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                           : "status " + std::to_string(status);
    return "Launcher " + command_line(words) + " failed with " + how;
}

} // namespace

void open_link(std::string_view link) {
    // The core asks only for https links; anything else must not reach the opener, which would
    // also open files and other schemes.
    if (!link.starts_with("https://")) return;
    auto words = opener;
    words.emplace_back(link);
    if (const auto failure = run(words)) {
        const auto line = "[brambleview] could not open link: " + *failure + "\n";
        std::fputs(line.c_str(), stderr);
    }
}

} // namespace bv::desktop
