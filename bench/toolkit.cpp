// The cost of lists on screen: the first render of 1,000 keyed rows, one rebuild in which one
// row's text changed, and a keystroke in an editor beside the list, each reconciled with the
// live widgets (and, where named, laid out and drawn). Rows are described plainly, lazily, or
// lazily in a virtual list. Runs offscreen.

#include "text/digest.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/runtime.hpp"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bv::toolkit;

struct Open {
    std::string id;
    friend bool operator==(const Open&, const Open&) = default;
};

struct RowState {
    std::string id, name, preview, time;
    int unread = 0;
};

ButtonStyle row_style(const Theme& theme, ButtonStatus status) {
    ButtonStyle s;
    if (status == ButtonStatus::Hovered) s.background = theme.extended.background.weak.color;
    s.text = theme.extended.background.base.text;
    s.border.radius = Radius(12);
    return s;
}

TextStyle muted(const Theme& theme) {
    return {theme.palette.text.with_alpha(0.66f)};
}

std::uint64_t digest(const RowState& r) {
    return bv::text::Digest()
        .text(r.id)
        .text(r.name)
        .text(r.preview)
        .text(r.time)
        .number(r.unread)
        .value();
}

template <class... E>
std::vector<Element> elements(E&&... e) {
    std::vector<Element> out;
    out.reserve(sizeof...(e));
    (out.emplace_back(std::forward<E>(e)), ...);
    return out;
}

// How the rows of the list are described.
enum class Rows {
    Plain,   // every row built in full
    Digest,  // every row built in full, with a digest that lets the renderer skip it
    Lazy,    // a lazy element per row: only new and changed rows are built
    Virtual, // lazy rows in a virtual list: only rows near the view have widgets
};

// Much like a conversation row: a button around a column of two rows of texts.
Element row_view(const RowState& r) {
    Element head = Row{.children = elements(Text{.content = r.name, .size = 14, .bold = true},
                                            Space{.width = Length::fill()},
                                            Text{.content = r.time, .size = 11, .style = muted}),
                       .spacing = 6,
                       .width = Length::fill()};
    Element body = Row{.children = elements(Text{.content = r.preview,
                                                 .size = 13,
                                                 .style = muted,
                                                 .width = Length::fill(),
                                                 .wrap = false},
                                            Text{.content = std::to_string(r.unread), .size = 11}),
                       .spacing = 6,
                       .width = Length::fill()};
    return Button{.child = Column{.children = elements(std::move(head), std::move(body)),
                                  .spacing = 3,
                                  .width = Length::fill()},
                  .padding = Padding(10, 12),
                  .width = Length::fill(),
                  .style = row_style,
                  .on_press = Payload(Open{r.id})};
}

Element view(const std::vector<RowState>& rows, Rows how = Rows::Plain) {
    std::vector<Element> children;
    children.reserve(rows.size());
    for (const RowState& r : rows) {
        switch (how) {
        case Rows::Plain:
            children.push_back(row_view(r).with_key(r.id));
            break;
        case Rows::Digest:
            children.push_back(row_view(r).with_key(r.id).with_memo(digest(r)));
            break;
        case Rows::Lazy:
        case Rows::Virtual:
            children.push_back(lazy(digest(r), row_view, r).with_key(r.id));
            break;
        }
    }
    if (how == Rows::Virtual) {
        return VirtualList{.children = std::move(children), .spacing = 2, .estimated_height = 56};
    }
    return Scrollable{.child = Column{.children = std::move(children), .spacing = 2}};
}

const Theme& theme() {
    static const Theme t =
        Theme::custom("Brambleview Light",
                      Palette{Color::rgb8(0xF8FAFC), Color::rgb8(0x0F172A), Color::rgb8(0x7C3AED),
                              Color::rgb8(0x16A34A), Color::rgb8(0xD97706), Color::rgb8(0xDC2626)});
    return t;
}

std::vector<RowState> rows(int n) {
    std::vector<RowState> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({"c" + std::to_string(i), "Visitor " + std::to_string(i),
                       "The last message of conversation " + std::to_string(i),
                       "12:0" + std::to_string(i % 10), i % 3});
    }
    return out;
}

void BM_ViewAndReconcileOneChangedRow(benchmark::State& state) {
    const auto how = static_cast<Rows>(state.range(1));
    QWidget host;
    host.resize(380, 780);
    bv::toolkit::qt::Renderer renderer(&host, [](Payload) {});
    std::vector<RowState> list = rows(static_cast<int>(state.range(0)));
    renderer.render(view(list, how), theme());
    host.show();
    QCoreApplication::processEvents();
    int tick = 0;
    std::chrono::steady_clock::duration spent{}, building{}, reconciling{};
    for (auto _ : state) {
        list[static_cast<std::size_t>(tick) % list.size()].preview =
            "Changed " + std::to_string(tick);
        ++tick;
        const auto begin = std::chrono::steady_clock::now();
        {
            Element tree = view(list, how);
            const auto built = std::chrono::steady_clock::now();
            renderer.render(tree, theme());
            const auto rendered = std::chrono::steady_clock::now();
            building += built - begin;
            reconciling += rendered - built;
        }
        spent += std::chrono::steady_clock::now() - begin;
        // Layout and painting follow in the event loop (measured below); not part of the figure.
        QCoreApplication::processEvents();
    }
    // The figure that counts: view plus reconcile per update, in milliseconds.
    state.counters["update_ms"] =
        std::chrono::duration<double, std::milli>(spent).count() / std::max(tick, 1);
    const auto ms = [&](auto d) {
        return std::chrono::duration<double, std::milli>(d).count() / std::max(tick, 1);
    };
    state.counters["view_ms"] = ms(building);
    state.counters["reconcile_ms"] = ms(reconciling);
    state.counters["free_ms"] = ms(spent - building - reconciling);
    state.counters["created"] = static_cast<double>(renderer.created());
}
// Second argument: how the rows are described (0 plain, 1 with digests, 2 lazy).
BENCHMARK(BM_ViewAndReconcileOneChangedRow)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({1000, 3})
    ->Args({20000, 3})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// The same, plus the layout and painting Qt does afterwards in the event loop.
// A row in view changes each time (the rows near the top are the ones on screen).
void BM_ViewReconcileAndDraw(benchmark::State& state) {
    const auto how = static_cast<Rows>(state.range(1));
    QWidget host;
    host.resize(380, 780);
    bv::toolkit::qt::Renderer renderer(&host, [](Payload) {});
    std::vector<RowState> list = rows(static_cast<int>(state.range(0)));
    renderer.render(view(list, how), theme());
    host.show();
    QCoreApplication::processEvents();
    int tick = 0;
    for (auto _ : state) {
        list[static_cast<std::size_t>(tick) % 8].preview = "Changed " + std::to_string(tick);
        ++tick;
        renderer.render(view(list, how), theme());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ViewReconcileAndDraw)
    ->Args({1000, 0})
    ->Args({1000, 2})
    ->Args({1000, 3})
    ->Unit(benchmark::kMillisecond);

// One keystroke in a composer beside the list: the editor's contents change, the whole view is
// described again, reconciled, laid out and drawn.
void BM_KeystrokeBesideList(benchmark::State& state) {
    const auto how = static_cast<Rows>(state.range(1));
    QWidget host;
    host.resize(900, 780);
    bv::toolkit::qt::Renderer renderer(&host, [](Payload) {});
    const std::vector<RowState> list = rows(static_cast<int>(state.range(0)));
    EditorContent composer;
    auto whole = [&] {
        return Element(
            Row{.children = elements(
                    Container{.child = view(list, how),
                              .width = Length::fixed(380),
                              .height = Length::fill()},
                    Column{.children = elements(
                               Space{.height = Length::fill()},
                               Element(Editor{.content = composer,
                                              .min_height = 48,
                                              .max_height = 160,
                                              .on_action =
                                                  [](const EditorAction& a) { return Payload(a); }})
                                   .with_id("composer")),
                           .width = Length::fill(),
                           .height = Length::fill()}),
                .width = Length::fill(),
                .height = Length::fill()});
    };
    renderer.render(whole(), theme());
    host.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        composer.text += composer.text.size() % 40 == 39 ? ' ' : 'x';
        composer.position = composer.anchor = composer.text.size();
        renderer.render(whole(), theme());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_KeystrokeBesideList)
    ->Args({1000, 0})
    ->Args({1000, 2})
    ->Args({1000, 3})
    ->Unit(benchmark::kMillisecond);

// Reconcile alone: two prebuilt trees that differ in one row, rendered in turn.
void BM_ReconcileOnly(benchmark::State& state) {
    QWidget host;
    host.resize(380, 780);
    bv::toolkit::qt::Renderer renderer(&host, [](Payload) {});
    std::vector<RowState> list = rows(static_cast<int>(state.range(0)));
    const auto how = static_cast<Rows>(state.range(1));
    const Element a = view(list, how);
    list[list.size() / 2].preview = "Changed";
    const Element b = view(list, how);
    renderer.render(a, theme());
    host.show();
    QCoreApplication::processEvents();
    bool flip = false;
    for (auto _ : state) {
        renderer.render(flip ? a : b, theme());
        flip = !flip;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReconcileOnly)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond);

void BM_ViewOnly(benchmark::State& state) {
    std::vector<RowState> list = rows(static_cast<int>(state.range(0)));
    const auto how = static_cast<Rows>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(view(list, how));
}
BENCHMARK(BM_ViewOnly)->Args({1000, 0})->Args({1000, 2})->Unit(benchmark::kMillisecond);

void BM_FirstRender(benchmark::State& state) {
    const std::vector<RowState> list = rows(static_cast<int>(state.range(0)));
    const auto how = static_cast<Rows>(state.range(1));
    for (auto _ : state) {
        auto host = std::make_unique<QWidget>();
        host->resize(380, 780);
        bv::toolkit::qt::Renderer renderer(host.get(), [](Payload) {});
        renderer.render(view(list, how), theme());
        host->show();
        QCoreApplication::processEvents(); // laid out and drawn once
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstRender)
    ->Args({1000, 0})
    ->Args({1000, 2})
    ->Args({1000, 3})
    ->Args({20000, 3})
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
