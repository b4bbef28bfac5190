#pragma once
// What the whole-program benchmarks read of their own process: resident memory, its peak and the
// threads from /proc/self/status, and the open sockets from /proc/self/fd.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace bv::bench {

struct Status {
    long rss_kb = 0;
    long hwm_kb = 0;
    long threads = 0;
};

inline Status read_status() {
    Status s;
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:")
            in >> s.rss_kb;
        else if (key == "VmHWM:")
            in >> s.hwm_kb;
        else if (key == "Threads:")
            in >> s.threads;
        in.ignore(1 << 12, '\n');
    }
    return s;
}

// Open sockets of this process.
inline long sockets() {
    long count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.native().rfind("socket:", 0) == 0) ++count;
    }
    return count;
}

// One line: the point's name in a column `width` wide, then VmRSS and VmHWM.
inline void report_memory(const char* point, const Status& s, int width) {
    std::printf("%-*s VmRSS %7.1f MiB (%ld kB)   VmHWM %7.1f MiB (%ld kB)\n", width, point,
                s.rss_kb / 1024.0, s.rss_kb, s.hwm_kb / 1024.0, s.hwm_kb);
    std::fflush(stdout);
}

} // namespace bv::bench
