// A misbehaving service must neither end the program nor eat the machine's memory. Each call runs
// in a process of its own (fault_probe.cpp) against a loopback server of this test's shaping; the
// outcome is the call's error value and its peak resident memory, read from the process.

#include "integration_server.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bv::api {
namespace {

constexpr long mib = 1024; // in KiB, the unit of /proc/self/status
constexpr std::string_view smallest_row = R"({"id":""})";

constexpr std::string_view list_head = R"({"success":true,"data":{"conversations":[)";
constexpr std::string_view thread_head = R"({"success":true,"data":{"conversation":{"id":"c",)";

// A JSON list answer of `total` bytes: the envelope, then the rows "0,0,0,..." (none of which is
// a conversation) or copies of another row, closed at the end; or, for 0, rows without end.
// Byte `i` of it. Another answer's list: its text up to the list's opening bracket, and the
// brackets that close it after the list.
class Rows {
public:
    explicit Rows(std::size_t total, std::string_view row = "0", std::string_view head = list_head,
                  std::string_view close = "]}}")
        : total_(total), head_(head), unit_(std::string(row) + ","),
          tail_(std::string(row) + std::string(close)) {}

    void fill(std::size_t offset, std::string& out, std::size_t n) const {
        out.resize(n);
        for (std::size_t k = 0; k < n; ++k)
            out[k] = at(offset + k);
    }
    std::size_t total() const { return total_; }
    // How many rows a closed answer holds.
    std::size_t count() const { return room() / unit_.size() + 1; }

private:
    // The bytes between head and tail.
    std::size_t room() const { return total_ - tail_.size() - head_.size(); }

    char at(std::size_t i) const {
        if (i < head_.size()) return head_[i];
        if (total_ != 0 && i >= total_ - tail_.size()) return tail_[i - (total_ - tail_.size())];
        const std::size_t j = i - head_.size();
        // Between head and tail: whole rows with their commas, then blanks for what is left.
        if (total_ != 0 && j >= room() - room() % unit_.size()) return ' ';
        return unit_[j % unit_.size()];
    }

    std::size_t total_;
    std::string_view head_;
    std::string unit_, tail_;
};

// A thread's messages or notes, or the team chat's messages, of `total` bytes: all of them the
// smallest that read, {"id":""}.
Rows smallest_records(std::string_view list, std::size_t total) {
    static const std::string messages = std::string(thread_head) + R"("messages":[)";
    static const std::string notes = std::string(thread_head) + R"("internalNotes":[)";
    if (list == "messages") return Rows(total, smallest_row, messages, "]}}}");
    if (list == "notes") return Rows(total, smallest_row, notes, "]}}}");
    return Rows(total, smallest_row, R"({"success":true,"data":{"messages":[)");
}

std::string rows_answer(std::size_t count) {
    std::string out = R"({"success":true,"data":{"conversations":[)";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        const auto n = std::to_string(i);
        out += R"({"id":"conv-)" + n +
               R"(","status":"ACTIVE","updatedAt":"2024-05-01T10:00:00Z",)" +
               R"("visitor":{"id":"v-)" + n + R"(","displayName":"Visitor )" + n +
               R"(","isOnline":true,"site":{"name":"Shop"}},)" +
               R"("lastMessage":{"content":"Could you tell me when my order ships?",)" +
               R"("createdAt":"2024-05-01T09:59:00Z"},"unreadCount":1})";
    }
    return out + R"(],"counts":{"total":20000}}})";
}

struct Probe {
    bool exited = false; // ended normally with status 0
    std::map<std::string, std::string> lines;

    std::string outcome() const { return lines.contains("outcome") ? lines.at("outcome") : ""; }
    // The call's peak above what the process held before it, in KiB.
    long growth() const { return std::stol(lines.at("peak")) - std::stol(lines.at("rss_before")); }
    // Built with a sanitizer, whose own memory makes resident sizes meaningless.
    bool sanitized() const { return lines.contains("sanitized"); }
};

Probe run_probe(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = BV_FAULT_PROBE;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start the probe");
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    Probe probe;
    probe.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos) probe.lines[line.substr(0, space)] = line.substr(space + 1);
    }
    return probe;
}

// More than any case lets the client take: an answer that nobody has stopped by then is cut off
// and counted, so that a client reading past its limit fails its case at once rather than after
// 100 MiB or the whole time-out.
constexpr std::size_t cut_after = 48u << 20;
std::atomic<int> answers_cut{0};

bool cut(std::size_t offset) {
    if (offset < cut_after) return false;
    ++answers_cut;
    return true;
}

// Sends the rows with their length announced, a quarter of a MiB at a time.
void send_declared(const Rows& rows, httplib::Response& res) {
    res.set_content_provider(
        rows.total(), "application/json",
        [rows](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (cut(offset)) return false;
            std::string chunk;
            rows.fill(offset, chunk, std::min<std::size_t>(length, 256 * 1024));
            return sink.write(chunk.data(), chunk.size());
        });
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        // Each probe warms its connection, then builds its request, which takes longer the busier
        // the machine is. An idle connection that the server closes meanwhile ends a reply in a
        // network error (it is not sent twice), so the server keeps it for as long as a test runs;
        // each probe's connection ends with its process.
        server.raw().set_keep_alive_timeout(300);
        server.answer("GET", "/warm", 200, R"({"success":true,"data":{}})");
        // Rows of exactly N bytes, announced with their length.
        server.on("GET", R"(/declared/(\d+))",
                  [](const httplib::Request& req, httplib::Response& res) {
                      send_declared(Rows(std::stoul(req.matches[1])), res);
                  });
        // Rows of N bytes sent in chunks with no announced length; 0: without end.
        server.on("GET", R"(/chunked/(\d+))",
                  [](const httplib::Request& req, httplib::Response& res) {
                      const Rows rows(std::stoul(req.matches[1]));
                      res.set_chunked_content_provider(
                          "application/json", [rows](std::size_t offset, httplib::DataSink& sink) {
                              if (cut(offset)) return false;
                              if (rows.total() != 0 && offset >= rows.total()) {
                                  sink.done();
                                  return true;
                              }
                              std::size_t n = 256 * 1024;
                              if (rows.total() != 0) n = std::min(n, rows.total() - offset);
                              std::string chunk;
                              rows.fill(offset, chunk, n);
                              return sink.write(chunk.data(), chunk.size());
                          });
                  });
        // Announces 1 MiB and sends 100 MiB; announces 10 MiB and stops after 1 MiB.
        server.on("GET", "/lie/longer", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                1 << 20, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                    const Rows rows(100 << 20);
                    std::string chunk;
                    for (std::size_t at = 0; at < rows.total(); at += chunk.size()) {
                        if (cut(at)) return false;
                        rows.fill(at, chunk, 1 << 20);
                        if (!sink.write(chunk.data(), chunk.size())) return false;
                    }
                    return true;
                });
        });
        server.on("GET", "/lie/shorter", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(10 << 20, "application/json",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= (1 << 20)) return false; // cut off
                                         std::string chunk;
                                         Rows(10 << 20).fill(offset, chunk, 1 << 20);
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
        // The smallest rows that read, {"id":""}, N bytes of them.
        server.on("GET", R"(/smallest/(\d+))",
                  [](const httplib::Request& req, httplib::Response& res) {
                      send_declared(Rows(std::stoul(req.matches[1]), smallest_row), res);
                  });
        // A thread's messages or notes, or the team chat's messages, N bytes of the smallest.
        server.on("GET", R"(/smallest/(messages|notes|team)/(\d+))",
                  [](const httplib::Request& req, httplib::Response& res) {
                      send_declared(
                          smallest_records(req.matches[1].str(), std::stoul(req.matches[2])), res);
                  });
        const auto many = rows_answer(20'000);
        list_bytes = static_cast<long>(many.size());
        server.answer("GET", "/rows", 200, many);
    }

    test::TestServer server;
    long list_bytes = 0;
};

// Before: a 100 MiB array cost 2.1 GB and an endless body grew past 4 GiB. Now every answer the
// reader sees is at most 16 MiB, read in place: the bound below leaves room for the 16 MiB body,
// its growth while it arrives and the process's own noise, and is far below a tree's cost.
TEST_F(Faults, AnswersBeyondTheLimitEndInInvalidWithBoundedMemory) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string outcome;
        long bound_kib;
    };
    const std::string limit = std::to_string(16 << 20);
    const Case cases[] = {
        {"100 MiB array, announced",
         {"page", "/declared/" + std::to_string(100 << 20)},
         "error Invalid 0",
         8 * mib},
        {"100 MiB array, in chunks",
         {"page", "/chunked/" + std::to_string(100 << 20)},
         "error Invalid 0",
         48 * mib},
        {"endless body", {"page", "/chunked/0"}, "error Invalid 0", 48 * mib},
        {"announces 1 MiB, sends 100 MiB", {"page", "/lie/longer"}, "error Invalid 0", 16 * mib},
        {"announces 10 MiB, stops after 1", {"page", "/lie/shorter"}, "error Invalid 0", 24 * mib},
        // Just within the limit, every row read and dropped: the body and little more.
        {"16 MiB of rows that are no conversations",
         {"page", "/declared/" + limit},
         "rows 0",
         40 * mib},
        {"16 MiB in chunks", {"page", "/chunked/" + limit}, "rows 0", 48 * mib},
        {"endless attachment", {"download", "/chunked/0"}, "error Invalid 0", 24 * mib},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{server.base()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const int cut_before = answers_cut.load();
        const auto probe = run_probe(args);
        EXPECT_EQ(answers_cut.load() - cut_before, 0)
            << "the client read on past " << (cut_after >> 20) << " MiB";
        ASSERT_TRUE(probe.exited);
        EXPECT_EQ(probe.outcome(), c.outcome);
        if (!probe.sanitized()) {
            EXPECT_LT(probe.growth(), c.bound_kib);
        }
    }
}

// A list answer with more rows than were asked for is read whole, as the service sent it, at a
// cost of a few times the answer: the answer itself, the rows as records and nothing for the
// list's growth. 20,000 ordinary rows cost about twice their short text; 16 MiB of the smallest
// rows (1.7 million of them) cost what the answer costs and 80 bytes a row, where they once cost
// 1.3 GiB.
TEST_F(Faults, ALongListIsReadWholeAtAFewTimesItsSize) {
    struct Case {
        const char* name;
        std::string path;
        std::size_t rows;
        long bound_kib;
    };
    const Rows smallest(16 << 20, smallest_row);
    const Case cases[] = {
        {"20,000 rows where 50 were asked for", "/rows", 20'000, 6 * list_bytes / 1024},
        {"16 MiB of the smallest rows", "/smallest/" + std::to_string(smallest.total()),
         smallest.count(), 10 * 16 * mib},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto probe = run_probe({server.base(), "page", c.path});
        ASSERT_TRUE(probe.exited);
        EXPECT_EQ(probe.outcome(), "rows " + std::to_string(c.rows));
        if (!probe.sanitized()) {
            EXPECT_LT(probe.growth(), c.bound_kib);
        }
    }
}

// A thread or team chat answer of nothing but the smallest messages or notes there are (1.7
// million of them in 16 MiB) is read whole at a few times its size: the answer, and each record
// at under a hundred bytes in a list sized once. They once cost 500 to 600 MiB.
TEST_F(Faults, AThreadOrTeamChatOfBareRecordsIsReadWholeAtAFewTimesItsSize) {
    struct Case {
        const char* name;
        const char* mode;
        const char* list;
        long bound_kib;
    };
    const Case cases[] = {
        {"16 MiB of a thread's smallest messages", "thread", "messages", 12 * 16 * mib},
        {"16 MiB of a thread's smallest notes", "thread", "notes", 8 * 16 * mib},
        {"16 MiB of the team chat's smallest messages", "team", "team", 9 * 16 * mib},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto records = smallest_records(c.list, 16 << 20);
        const auto probe =
            run_probe({server.base(), c.mode,
                       "/smallest/" + std::string(c.list) + "/" + std::to_string(records.total())});
        ASSERT_TRUE(probe.exited);
        EXPECT_EQ(probe.outcome(), "records " + std::to_string(records.count()));
        if (!probe.sanitized()) {
            EXPECT_LT(probe.growth(), c.bound_kib);
        }
    }
}

// With too little memory left, the call ends in an error value, never in an abort: while the
// body arrives (the buffer for its announced length, or its growth in chunks), and while it is
// read into records. A request that cannot be built for lack of memory (a reply's body, a
// conversation's URL) is not sent and ends like any request that could not be built.
TEST_F(Faults, LackOfMemoryEndsTheCallInAnError) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string outcome;
    };
    const std::string twelve_mib = std::to_string(12 << 20);
    const Case cases[] = {
        {"buffer for an announced 12 MiB",
         {"page", "/declared/" + twelve_mib, "4"},
         "error Invalid 0"},
        {"12 MiB arriving in chunks", {"page", "/chunked/" + twelve_mib, "4"}, "error Invalid 0"},
        {"records of 20,000 rows",
         {"page", "/rows", std::to_string(list_bytes / (1 << 20) + 2)},
         "error Invalid 0"},
        {"the body of a reply of 12 MiB", {"reply", twelve_mib, "4"}, "error Network 0"},
        {"cleaning a conversation id of 12 MiB for its URL",
         {"detail", twelve_mib, "4"},
         "error Network 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{server.base()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto probe = run_probe(args);
        ASSERT_TRUE(probe.exited);
        if (probe.outcome() == "skip") GTEST_SKIP() << "address-space limits under a sanitizer";
        EXPECT_EQ(probe.outcome(), c.outcome);
    }
    // With the room to build them, the same requests go out (the service answers them 404).
    for (const char* mode : {"reply", "detail"}) {
        SCOPED_TRACE(mode);
        const auto probe = run_probe({server.base(), mode, twelve_mib});
        ASSERT_TRUE(probe.exited);
        EXPECT_EQ(probe.outcome(), "error HttpStatus 404");
    }
}

// With no file descriptor left for a socket, a call ends in an error that the inbox shows, and a
// change that never went out does not count as one whose answer was lost.
TEST_F(Faults, NoFileDescriptorEndsTheCallInAnError) {
    const auto probe = run_probe({server.base(), "reply", "16", "no-fds"});
    ASSERT_TRUE(probe.exited);
    if (probe.outcome() == "skip") GTEST_SKIP() << "the sanitizers need descriptors of their own";
    EXPECT_EQ(probe.outcome(), "error Network 0");
}

// Once the sign-in has been sent and its command is gone, no copy of the password is left in the
// process's memory: not in the request body, libcurl's buffers or the command's text.
TEST_F(Faults, NoCopyOfThePasswordOutlivesTheSignIn) {
    server.answer("POST", "/api/auth/login", 200,
                  R"({"success":true,"data":{"token":"t","user":{"id":"u","role":"AGENT",)"
                  R"("tenantId":"x"}}})");
    const auto probe = run_probe({server.base(), "login"});
    ASSERT_TRUE(probe.exited);
    if (probe.outcome() == "skip") GTEST_SKIP() << "no memory scan under a sanitizer";
    EXPECT_EQ(probe.outcome(), "session");
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, "/api/auth/login");
    EXPECT_GE(std::stoi(probe.lines.at("before")), 1); // the scan finds what is there
    EXPECT_EQ(probe.lines.at("after"), "0");
}

} // namespace
} // namespace bv::api
