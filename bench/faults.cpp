// The main thread's cost of answers a misbehaving service sends: a visitor name of 5 MB and of
// 20 MB in a list of 50, and a list of 20,000 rows where 50 were asked for. Each figure is what
// the window waits for: the core applying the answer, the views building the screen, the
// renderer reconciling it with the widgets, and Qt laying out and drawing (offscreen). Reading
// the answer runs on a worker thread and is measured apart; so is a refresh that brings the
// same list again, which the one-minute tick and every live event cause.

#include "api/reader.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "faults/answers.hpp"
#include "main/program.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/runtime.hpp"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace bv;
using Clock = std::chrono::steady_clock;

// range(0): rows in the answer; range(1): bytes of row 0's visitor name (0: an ordinary name).
std::string body_of(const benchmark::State& state) {
    return faults::list_answer(static_cast<std::size_t>(state.range(0)),
                               static_cast<std::size_t>(state.range(1)));
}

api::ConversationsPage page_of(const std::string& body) {
    auto page = api::read_payload<api::ConversationsPage>(body);
    if (!page) throw std::runtime_error("the shaped answer does not read");
    return std::move(*page);
}

App inbox() {
    App app;
    api::Session session;
    session.token = "tok";
    session.user.id = "agent-1";
    session.user.name = "Ada";
    session.tenant_id = "tenant-1";
    Workspace ws;
    ws.session = std::move(session);
    app.screen = Screen::inbox(std::move(ws));
    return app;
}

Message loaded(api::ConversationsPage page) {
    return Message{Message::ListLoaded{StatusFilter::All, std::move(page)}};
}

// The program's window contents in a host of the window's size, as the runtime drives them.
struct Window {
    AppProgram program{inbox()};
    QWidget host;
    toolkit::qt::Renderer renderer{&host, [](toolkit::Payload) {}};

    Window() {
        host.resize(1180, 780);
        renderer.render(program.view(), program.theme());
        host.show();
        QCoreApplication::processEvents();
    }
};

struct Split {
    Clock::duration update{}, view{}, render{}, draw{};
    Clock::duration total() const { return update + view + render + draw; }
};

// One message through the main thread: update, view, reconcile, layout and drawing.
void apply(Window& window, Message message, Split& split) {
    const auto t0 = Clock::now();
    window.program.update(toolkit::Payload(std::move(message)));
    const auto t1 = Clock::now();
    const toolkit::Element tree = window.program.view();
    const auto t2 = Clock::now();
    window.renderer.render(tree, window.program.theme());
    const auto t3 = Clock::now();
    QCoreApplication::processEvents();
    const auto t4 = Clock::now();
    split.update += t1 - t0;
    split.view += t2 - t1;
    split.render += t3 - t2;
    split.draw += t4 - t3;
}

void report(benchmark::State& state, const Split& split) {
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() /
               static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    state.counters["update_ms"] = ms(split.update);
    state.counters["view_ms"] = ms(split.view);
    state.counters["reconcile_ms"] = ms(split.render);
    state.counters["draw_ms"] = ms(split.draw);
}

// Reading the answer into the page (a worker thread's time, not the window's).
void BM_ReadListAnswer(benchmark::State& state) {
    const std::string body = body_of(state);
    for (auto _ : state) {
        auto page = api::read_payload<api::ConversationsPage>(body);
        benchmark::DoNotOptimize(page);
        if (!page) state.SkipWithError("the shaped answer does not read");
    }
    state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
}

// The first list answer arriving in a fresh inbox that shows its loading text.
void BM_ShowListAnswer(benchmark::State& state) {
    const api::ConversationsPage page = page_of(body_of(state));
    Split split;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        Message message = loaded(page);
        state.ResumeTiming();
        const auto begin = Clock::now();
        apply(*window, std::move(message), split);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    report(state, split);
}

// The same list arriving again, as the refresh brings it when nothing changed.
void BM_RefreshUnchangedList(benchmark::State& state) {
    const api::ConversationsPage page = page_of(body_of(state));
    Window window;
    Split first;
    apply(window, loaded(page), first);
    Split split;
    for (auto _ : state) {
        state.PauseTiming();
        Message message = loaded(page);
        state.ResumeTiming();
        const auto begin = Clock::now();
        apply(window, std::move(message), split);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
    report(state, split);
}

// {rows, bytes of the long name}: an ordinary page for reference, the two long names, the
// oversized list. Heavy cases run once: today they take seconds each.
void shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rows", "name_bytes"});
    b->Args({50, 0})->Args({50, 5'000'000})->Args({50, 20'000'000})->Args({20'000, 0});
}

BENCHMARK(BM_ReadListAnswer)->Apply(shapes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowListAnswer)
    ->Apply(shapes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshUnchangedList)
    ->Apply(shapes)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bv::toolkit::Runtime::application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
