// The whole program against a service that misbehaves: a visitor name of many megabytes, far
// more rows than were asked for, a body of 100 MiB and a body without end. Each case runs the
// program in a process of its own (fault_window) against a loopback service shaped for it, and
// checks what the inbox shows and that the process's peak memory stays within a bound above that
// of the same program given an ordinary answer.

#include "faults/answers.hpp"
#include "faults/shaped_service.hpp"
#include "i18n/i18n.hpp"
#include "main/effects.hpp"
#include "support/memory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace bv::faults {
namespace {

using nlohmann::json;
constexpr std::size_t mib = 1u << 20;

struct ChildRun {
    int status = -1; // as waitpid gives it
    std::string output;
    std::optional<json> report; // the child's last line, when it is JSON
};

// Runs fault_window against `base_url`; it writes its screenshot under `name`.
ChildRun run_program(const std::string& base_url, const std::string& name) {
    ChildRun run;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    const std::string program = BV_FAULT_WINDOW;
    const std::string screenshot = std::string(BV_SCREENSHOT_DIR) + "/fault-" + name + ".png";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(base_url.c_str()),
                            const_cast<char*>(screenshot.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, static_cast<std::size_t>(n));
        ::waitpid(pid, &run.status, 0);
    }
    ::close(pipe_fds[0]);
    const auto end = run.output.find_last_not_of('\n');
    if (end != std::string::npos) {
        const auto begin = run.output.rfind('\n', end);
        const auto line =
            run.output.substr(begin == std::string::npos ? 0 : begin + 1, end + 1 - (begin + 1));
        auto parsed = json::parse(line, nullptr, false);
        if (parsed.is_object()) run.report = std::move(parsed);
    }
    return run;
}

std::string described(const ChildRun& run) {
    std::string why = WIFSIGNALED(run.status)
                          ? "ended by signal " + std::to_string(WTERMSIG(run.status))
                          : "exit status " + std::to_string(WEXITSTATUS(run.status));
    return why + "; output: " + run.output.substr(0, 2000);
}

// What the inbox must show for a case.
enum class Shown {
    Rows,  // every row of the answer, in the list
    Error, // the error line of an answer that cannot be read, with the list still loading
};

struct Case {
    const char* name;
    ListShape shape;
    Shown shown;
    std::size_t rows = 0;         // rows of the answer (Shown::Rows)
    bool long_name = false;       // row 0 has a long name
    std::size_t allowance = 0;    // peak memory allowed above the ordinary answer's
    std::size_t sent_at_most = 0; // list bytes the service may send before the client stops
};

class Faults : public testing::Test {
protected:
    // The same program given an ordinary answer of 50 rows: the peak the cases are held to.
    static void SetUpTestSuite() {
        std::filesystem::create_directories(BV_SCREENSHOT_DIR);
        ShapedService service(ListShape::whole(list_answer(50)));
        const ChildRun run = run_program(service.base_url(), "ordinary");
        ASSERT_TRUE(run.report && !run.report->contains("failed")) << described(run);
        ASSERT_EQ((*run.report)["rows"], 50) << described(run);
        ordinary_peak_ = (*run.report)["peak_kib"].get<long>() * 1024;
    }

    static inline long ordinary_peak_ = 0;
};

TEST_F(Faults, TheInboxStaysUsableAndSmallWhateverTheListAnswerIs) {
    ASSERT_GT(ordinary_peak_, 0);
    const std::string something_wrong(i18n::t(Lang::English, i18n::Key::SomethingWrong));
    const Case cases[] = {
        {.name = "name-5mb",
         .shape = ListShape::whole(list_answer(50, 5'000'000)),
         .shown = Shown::Rows,
         .rows = 50,
         .long_name = true,
         .allowance = 64 * mib},
        // Its answer is larger than any real answer: refused as unreadable.
        {.name = "name-20mb",
         .shape = ListShape::whole(list_answer(50, 20'000'000)),
         .shown = Shown::Error,
         .allowance = 64 * mib},
        {.name = "rows-20000",
         .shape = ListShape::whole(list_answer(20'000)),
         .shown = Shown::Rows,
         .rows = 20'000,
         .allowance = 128 * mib},
        {.name = "body-100mib",
         .shape = ListShape::sized(100 * mib),
         .shown = Shown::Error,
         .allowance = 64 * mib,
         .sent_at_most = 48 * mib},
        {.name = "body-endless",
         .shape = ListShape::endless(),
         .shown = Shown::Error,
         .allowance = 64 * mib,
         .sent_at_most = 48 * mib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapedService service(c.shape);
        const ChildRun run = run_program(service.base_url(), c.name);
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << described(run);
        ASSERT_TRUE(run.report) << described(run);
        const json& r = *run.report;

        if (c.shown == Shown::Rows) {
            EXPECT_EQ(r["rows"], c.rows) << "every row is read, in the list as sent";
            EXPECT_EQ(r["list_loaded"], true);
            EXPECT_TRUE(r["error"].is_null()) << r["error"];
            EXPECT_EQ(r["second_row_in_view"], true);
            EXPECT_EQ(r["second_row_time_in_view"], true);
            EXPECT_EQ(r.value("last_row_in_view", false), true)
                << "scrolled to its end, the list shows its last row";
            // Rows are built as they come into view, not all at once.
            EXPECT_LT(r["name_labels_built"].get<int>(), 400);
            if (c.long_name) {
                ASSERT_TRUE(r.contains("long_name")) << "the long name's row is not in view";
                EXPECT_LE(r["long_name"]["chars"].get<int>(), 200);
                EXPECT_EQ(r["long_name"]["ends_with_ellipsis"], true);
                EXPECT_EQ(r["long_name"]["time_in_view"], true)
                    << "the name pushes its row's time out of the list";
            }
        } else {
            EXPECT_EQ(r["error"], something_wrong);
            EXPECT_EQ(r["error_line_in_view"], true);
            EXPECT_EQ(r["list_loaded"], false);
            EXPECT_EQ(r["loading_in_view"], true) << "the list stays at its loading text";
            EXPECT_EQ(r["rows"], 0);
        }
        if (c.sent_at_most > 0) {
            EXPECT_LE(service.list_bytes_sent(), c.sent_at_most)
                << "the client read on past the limit";
        }
        const long peak = r["peak_kib"].get<long>() * 1024;
        if (bv::test::memory_is_measured) {
            EXPECT_LE(peak - ordinary_peak_, static_cast<long>(c.allowance))
                << "peak " << peak / mib << " MiB, with an ordinary answer " << ordinary_peak_ / mib
                << " MiB";
        }
        std::printf("[ case ] %s: peak %ld MiB (ordinary answer: %ld MiB), list bytes sent %zu, "
                    "names built %d\n",
                    c.name, peak / static_cast<long>(mib), ordinary_peak_ / static_cast<long>(mib),
                    service.list_bytes_sent(), r["name_labels_built"].get<int>());
    }
}

// The effect runner's own answer to the list command: the error value that the error line above
// stands for, and a read that stops once the answer is larger than any real one.
TEST(FaultAnswers, AListAnswerPastTheLimitEndsTheCallAsInvalid) {
    struct Shape {
        const char* name;
        ListShape shape;
        std::size_t sent_at_most;
    };
    const Shape shapes[] = {
        {"name-20mb", ListShape::whole(list_answer(50, 20'000'000)), 0},
        {"body-100mib", ListShape::sized(100 * mib), 48 * mib},
        {"body-endless", ListShape::endless(), 48 * mib},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        ShapedService service(s.shape);
        const Effects effects(api::Api::create(service.base_url()));
        const Message answer =
            effects.run(command::LoadList{.token = agent_token, .filter = StatusFilter::Active});
        ASSERT_TRUE(answer.is<Message::ListLoaded>());
        EXPECT_EQ(*answer.get<Message::ListLoaded>(),
                  (Message::ListLoaded{StatusFilter::Active, std::unexpected(api::ApiError::of(
                                                                 api::ApiError::Kind::Invalid))}));
        if (s.sent_at_most > 0) {
            EXPECT_LE(service.list_bytes_sent(), s.sent_at_most)
                << "the client read on past the limit";
        }
    }
}

} // namespace
} // namespace bv::faults
