// One service call in a process of its own, for the fault suite (integration_faults.cpp): its
// peak memory is then the call's alone, and a lowered address-space limit or a scan of the
// whole memory touches nothing but the call.
//
//   fault_probe <base-url> page <path> [<MiB of address space left>]
//   fault_probe <base-url> thread|team <path>
//   fault_probe <base-url> download <path>
//   fault_probe <base-url> login
//   fault_probe <base-url> reply|detail <bytes> [<MiB of address space left>]
//   fault_probe <base-url> reply <bytes> no-fds
//
// reply sends a reply of <bytes> letters; detail asks for a conversation whose id is <bytes>
// slashes, which the URL drops but whose cleaning takes room for them. Both texts are made before
// the limit, so that only building the request needs the room. With no-fds, every file
// descriptor the process may have is taken before the call instead (a reply goes out on a new
// connection, so it finds no descriptor for its socket), and only the outcome is printed: reading
// the memory figures would need a descriptor too.
//
// Prints "outcome ..." and the resident memory before the call and at its peak, in KiB:
// "outcome rows <n>" or "outcome error <kind> <status>" (then "unknown" for a change that went
// out and got no answer) for a page or download (the download's
// size as rows), "outcome records <n>" for a conversation's thread (its messages and notes) or
// a team chat, "outcome sent" or "outcome detail" or the error for a reply or detail, and for a
// sign-in "outcome session" or the error, then "before <n>" (copies of
// the password found while its text was still held) and "after <n>" (copies found once the call
// is over). A process that aborts prints nothing and fails the test.

#include "api/api.hpp"
#include "api/secret.hpp"
#include "api/sending.hpp"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace bv::api;

// A field of /proc/self/status, in KiB.
long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.starts_with(prefix)) return std::stol(line.substr(prefix.size()));
    return -1;
}

// Makes VmHWM start again from the present resident size.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The password of the sign-in case, never held whole but in the buffer that is sent: each byte
// is computed where it is compared, so the scan cannot find the probe's own pattern.
constexpr std::size_t password_length = 40;
volatile unsigned password_seed = 11;

char password_byte(std::size_t i) {
    return static_cast<char>('!' + (i * 7 + password_seed) % 90);
}

// Copies of the password in the process's writable memory. The scan reads the memory in place
// (a buffer of copies would find itself).
int password_copies() {
    std::ifstream maps_file("/proc/self/maps");
    std::stringstream maps_text;
    maps_text << maps_file.rdbuf();
    const std::string maps = maps_text.str(); // read whole before scanning: no allocation within
    int found = 0;
    std::istringstream lines(maps);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long begin = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &begin, &end, perms) != 3) continue;
        if (perms[0] != 'r' || perms[1] != 'w' || line.find("[vvar") != std::string::npos) continue;
        const auto* p = reinterpret_cast<const char*>(begin);
        const auto* last = reinterpret_cast<const char*>(end);
        const char first = password_byte(0);
        while (p < last) {
            p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(last - p)));
            if (!p) break;
            std::size_t k = 1;
            while (k < password_length && p + k < last && p[k] == password_byte(k))
                ++k;
            if (k == password_length) ++found;
            ++p;
        }
    }
    return found;
}

// Lowers the limit of open files to just above the highest descriptor open now and takes every
// free one below it, so that the next socket or file cannot be opened.
bool take_every_descriptor() {
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    const rlimit limit{static_cast<rlim_t>(highest) + 1, static_cast<rlim_t>(highest) + 1};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    while (::dup(0) >= 0) {}
    return ::dup(0) < 0 && errno == EMFILE;
}

const char* kind_name(ApiError::Kind kind) {
    switch (kind) {
    case ApiError::Kind::Network:
        return "Network";
    case ApiError::Kind::Unauthorized:
        return "Unauthorized";
    case ApiError::Kind::NotAgent:
        return "NotAgent";
    case ApiError::Kind::Forbidden:
        return "Forbidden";
    case ApiError::Kind::BadCredentials:
        return "BadCredentials";
    case ApiError::Kind::RateLimited:
        return "RateLimited";
    case ApiError::Kind::HttpStatus:
        return "HttpStatus";
    case ApiError::Kind::Invalid:
        return "Invalid";
    }
    return "?";
}

void print_error(const ApiError& e) {
    std::printf("outcome error %s %u%s\n", kind_name(e.kind), static_cast<unsigned>(e.status),
                e.outcome_unknown ? " unknown" : "");
}

int sign_in(const Api& api) {
    std::string typed;
    typed.reserve(password_length);
    for (std::size_t i = 0; i < password_length; ++i)
        typed.push_back(password_byte(i));
    int before = 0;
    {
        const Secret password(std::move(typed));
        before = password_copies(); // the Secret's own text, at least
        const auto session = api.login("agent@example.com", password.view());
        if (session)
            std::printf("outcome session\n");
        else
            print_error(session.error());
    }
    std::printf("before %d\nafter %d\n", before, password_copies());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    // One heap for every thread: a thread's own arena is reserved ahead in one piece, and
    // allocations inside it would pass a lowered address-space limit unnoticed.
    mallopt(M_ARENA_MAX, 1);
    const std::string base = argv[1];
    const std::string mode = argv[2];
    std::printf("probe %s\n", mode.c_str()); // stdout's buffer exists before any limit
    const Api api = Api::create(base);
    // The transfer thread, libcurl and TLS are set up by a first call, before anything is
    // measured or limited.
    (void)api.exchange(Request{"GET", base + "/warm", "tok", {}});

    if (mode == "login") {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's shadow memory is terabytes of writable mappings: no scan can read it.
        std::printf("outcome skip\n");
        return 0;
#endif
        return sign_in(api);
    }
    if (argc < 4) return 2;
    const std::string path = argv[3];
    std::string long_text;
    if (mode == "reply" || mode == "detail")
        long_text.assign(std::stoul(path), mode == "reply" ? 'x' : '/');
    if (mode == "reply" && argc > 4 && std::string(argv[4]) == "no-fds") {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers check memory through a pipe of their own, which can then not be opened.
        std::printf("outcome skip\n");
        return 0;
#endif
        if (!take_every_descriptor()) return 3;
        const auto sent = api.send_text("tok", "c1", long_text);
        if (sent)
            std::printf("outcome sent\n");
        else
            print_error(sent.error());
        return 0;
    }
    if (argc > 4) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's allocator reserves far more address space than it hands out and aborts
        // when it runs out, by design: neither limit nor outcome would say anything here.
        std::printf("outcome skip\n");
        return 0;
#endif
        const long room = std::stol(argv[4]) * 1024 * 1024;
        const rlim_t now = static_cast<rlim_t>(status_kib("VmSize")) * 1024;
        const rlimit limit{now + static_cast<rlim_t>(room), now + static_cast<rlim_t>(room)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    }
    reset_peak();
    const long before = status_kib("VmRSS");
    if (mode == "page") {
        const auto page = api.send<ConversationsPage>(Request{"GET", base + path, "tok", {}});
        if (page)
            std::printf("outcome rows %zu\n", page->conversations.size());
        else
            print_error(page.error());
    } else if (mode == "thread") {
        const auto detail = api.send<DetailData>(Request{"GET", base + path, "tok", {}});
        if (detail && detail->conversation)
            std::printf("outcome records %zu\n", detail->conversation->messages.size() +
                                                     detail->conversation->internal_notes.size());
        else if (detail)
            std::printf("outcome records 0\n");
        else
            print_error(detail.error());
    } else if (mode == "team") {
        const auto team = api.send<CollabData>(Request{"GET", base + path, "tok", {}});
        if (team)
            std::printf("outcome records %zu\n", team->messages.size());
        else
            print_error(team.error());
    } else if (mode == "download") {
        const auto bytes = api.download(base + path, 5 * 1024 * 1024);
        if (bytes)
            std::printf("outcome rows %zu\n", bytes->size());
        else
            print_error(bytes.error());
    } else if (mode == "reply") {
        const auto sent = api.send_text("tok", "c1", long_text);
        if (sent)
            std::printf("outcome sent\n");
        else
            print_error(sent.error());
    } else if (mode == "detail") {
        const auto detail = api.detail("tok", long_text);
        if (detail)
            std::printf("outcome detail\n");
        else
            print_error(detail.error());
    } else {
        return 2;
    }
    std::printf("rss_before %ld\npeak %ld\n", before, status_kib("VmHWM"));
#if defined(__SANITIZE_ADDRESS__)
    std::printf("sanitized 1\n"); // shadow memory and quarantine: resident sizes mean little
#endif
    return 0;
}
