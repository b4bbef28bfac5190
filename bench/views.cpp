// What the agent waits for in the inbox, from the service's answer to the window's contents:
// opening a conversation of 1,000 messages, one keystroke in the composer with it open, a list
// answer with a visitor name of 5 MB, and a list answer of 20,000 rows. Each is measured twice:
// up to the element tree (read, update, view) and up to the pane drawn (the renderer's
// reconcile, then Qt's layout and painting, offscreen).

#include "ui/views.hpp"
#include "answers.hpp"
#include "api/reader.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/runtime.hpp"
#include "ui/theme.hpp"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace bv;

std::string detail_body(int messages) {
    std::string out = R"({"success":true,"data":{"conversation":{"id":"conv-1","status":"ACTIVE",)"
                      R"("visitor":{"displayName":"Bea","isOnline":true,"site":{"name":"Shop"}},)"
                      R"("assignedAgent":{"id":"agent-1","name":"Ada"},"messages":[)";
    for (int i = 0; i < messages; ++i) {
        if (i > 0) out += ',';
        out += bench::thread_message(i, "Invoice.pdf", "application/pdf");
    }
    out += R"(],"metadata":{"ai":{"draft":{"status":"DONE","text":"Your order ships tomorrow.",)"
           R"("forMessageId":"msg-)" +
           std::to_string(messages - 2) + R"("}}},"internalNotes":[]}}})";
    return out;
}

App signed_in() {
    App app;
    api::Session session;
    session.token = "tok";
    session.user.id = "agent-1";
    session.user.name = "Ada";
    app.enter(session);
    return app;
}

// The state with the list's first row open and its detail `body` applied as the core applies
// it. Where the core does not keep the detail yet, it is put in place so the view still shows it.
bool open(App& app, const std::string& body) {
    auto data = api::read_payload<api::DetailData>(body);
    if (!data || !data->conversation) return false;
    auto* ws = app.screen.workspace();
    ws->selected_id = "conv-1";
    auto detail = *data->conversation;
    app.update(Message::DetailLoaded{"conv-1", Box<api::ConversationDetail>(detail)});
    ws = app.screen.workspace();
    if (!ws->detail) ws->detail = std::move(detail);
    return true;
}

void type(App& app, const std::string& text) {
    const toolkit::EditorAction action{.kind = toolkit::EditorAction::Kind::Edit,
                                       .text = text,
                                       .position = text.size(),
                                       .anchor = text.size()};
    app.update(Message::ComposerAction{action});
    auto* ws = app.screen.workspace();
    if (ws->composer.text != text) ws->composer = toolkit::perform(ws->composer, action);
}

bool list(App& app, const std::string& body) {
    auto page = api::read_payload<api::ConversationsPage>(body);
    if (!page) return false;
    app.update(Message::ListLoaded{StatusFilter::All, std::move(*page)});
    return app.screen.workspace()->list_loaded;
}

// A window-sized host with the renderer, showing `app`'s view.
struct Window {
    explicit Window(const App& app) : renderer(&host, [](toolkit::Payload) {}) {
        host.resize(1180, 780);
        renderer.render(ui::view(app), ui::theme(app));
        host.show();
        QCoreApplication::processEvents();
    }
    void draw(const App& app) {
        renderer.render(ui::view(app), ui::theme(app));
        QCoreApplication::processEvents(); // layout and painting
    }
    QWidget host;
    toolkit::qt::Renderer renderer;
};

// Opening: the detail's answer read, applied and viewed.
void BM_OpenConversation(benchmark::State& state) {
    const auto body = detail_body(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        App app = signed_in();
        state.ResumeTiming();
        if (!open(app, body)) state.SkipWithError("the detail did not read");
        benchmark::DoNotOptimize(ui::view(app));
    }
}
BENCHMARK(BM_OpenConversation)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same, on to the pane drawn: from the list shown to the conversation painted.
void BM_OpenConversationDrawn(benchmark::State& state) {
    const auto body = detail_body(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        App app = signed_in();
        auto window = std::make_unique<Window>(app);
        state.ResumeTiming();
        if (!open(app, body)) state.SkipWithError("the detail did not read");
        window->draw(app);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenConversationDrawn)->Arg(1000)->Unit(benchmark::kMillisecond);

// One keystroke with the conversation open: the edit applied and the view rebuilt.
void BM_Keystroke(benchmark::State& state) {
    App app = signed_in();
    if (!open(app, detail_body(static_cast<int>(state.range(0)))))
        state.SkipWithError("the detail did not read");
    std::string text;
    for (auto _ : state) {
        text += 'a';
        type(app, text);
        benchmark::DoNotOptimize(ui::view(app));
    }
}
BENCHMARK(BM_Keystroke)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same, on to the frame drawn.
void BM_KeystrokeDrawn(benchmark::State& state) {
    App app = signed_in();
    if (!open(app, detail_body(static_cast<int>(state.range(0)))))
        state.SkipWithError("the detail did not read");
    Window window(app);
    std::string text;
    for (auto _ : state) {
        text += 'a';
        type(app, text);
        window.draw(app);
    }
}
BENCHMARK(BM_KeystrokeDrawn)->Arg(1000)->Unit(benchmark::kMillisecond);

// A list answer: read, applied and viewed. Arguments: rows, bytes of the first visitor's name.
void BM_ListAnswer(benchmark::State& state) {
    const auto body = bench::list_body(static_cast<int>(state.range(0)),
                                       static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        App app = signed_in();
        state.ResumeTiming();
        if (!list(app, body)) state.SkipWithError("the list did not read");
        benchmark::DoNotOptimize(ui::view(app));
    }
    state.counters["body_MB"] = static_cast<double>(body.size()) / (1 << 20);
}
BENCHMARK(BM_ListAnswer)
    ->Args({50, 0})
    ->Args({50, 5 << 20})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond);

// The view alone of a list already applied: the views' own share of the figures above.
void BM_ListView(benchmark::State& state) {
    App app = signed_in();
    if (!list(app, bench::list_body(static_cast<int>(state.range(0)),
                                    static_cast<std::size_t>(state.range(1)))))
        state.SkipWithError("the list did not read");
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::view(app));
}
BENCHMARK(BM_ListView)
    ->Args({50, 0})
    ->Args({50, 5 << 20})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond);

// The same, on to the sidebar drawn.
void BM_ListAnswerDrawn(benchmark::State& state) {
    const auto body = bench::list_body(static_cast<int>(state.range(0)),
                                       static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        App app = signed_in();
        auto window = std::make_unique<Window>(app);
        state.ResumeTiming();
        if (!list(app, body)) state.SkipWithError("the list did not read");
        window->draw(app);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListAnswerDrawn)
    ->Args({50, 0})
    ->Args({50, 5 << 20})
    ->Args({20000, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The same list answered again unchanged, as the one-minute refresh does.
void BM_ListRefreshDrawn(benchmark::State& state) {
    const auto body = bench::list_body(static_cast<int>(state.range(0)), 0);
    App app = signed_in();
    if (!list(app, body)) state.SkipWithError("the list did not read");
    Window window(app);
    for (auto _ : state) {
        if (!list(app, body)) state.SkipWithError("the list did not read");
        window.draw(app);
    }
}
BENCHMARK(BM_ListRefreshDrawn)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bv::toolkit::Runtime::application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
