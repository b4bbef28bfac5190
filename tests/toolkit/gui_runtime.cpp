// The runtime: batches, tasks, subscriptions, actions, the window and a failed start.

#include "gui_support.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <thread>

namespace bv::toolkit::test {
namespace {

// Message types for these tests; defaulted equality lets payloads holding them be compared with ==
// and EXPECT_EQ.
struct Item {
    int n = 0;
    friend bool operator==(const Item&, const Item&) = default;
};
struct Toggle {
    friend bool operator==(const Toggle&, const Toggle&) = default;
};
struct Closed {
    WindowId id = 0;
    friend bool operator==(const Closed&, const Closed&) = default;
};
struct Go {
    friend bool operator==(const Go&, const Go&) = default;
};
struct After {
    friend bool operator==(const After&, const After&) = default;
};
struct Command {
    friend bool operator==(const Command&, const Command&) = default;
};
struct Failing {
    bool standard = true; // a std::exception, or anything else
    friend bool operator==(const Failing&, const Failing&) = default;
};
// Carries the step the executor saw in the last rendered view.
struct Result {
    int seen_step = 0;
    friend bool operator==(const Result&, const Result&) = default;
};
struct Tick {
    friend bool operator==(const Tick&, const Tick&) = default;
};
struct Seen {
    Appearance appearance = Appearance::Unknown;
    friend bool operator==(const Seen&, const Seen&) = default;
};
struct Focused {
    bool focused = false;
    friend bool operator==(const Focused&, const Focused&) = default;
};

// A stream of numbered items from its own thread, until its sink refuses them.
struct Counter {
    // Written by the stream's thread and read by the test thread, hence atomic; starts and stops
    // count constructions and destructions, sent counts accepted items.
    std::atomic<int> starts{0}, stops{0}, sent{0};
    // Set once a send returns false, which ends the stream's loop.
    std::atomic<bool> refused{false};
    // Large enough that, by default, the stream runs until its sink refuses rather than until it
    // runs out.
    int limit = 1'000'000;
};

// Sends Item{0}, Item{1}, and so on from its own thread, stopping at the first refused send or at
// the counter's limit.
class CountingStream : public Stream {
public:
    CountingStream(std::shared_ptr<Sink> sink, Counter& counter) : counter_(counter) {
        ++counter_.starts;
        // The thread holds its own copy of the sink pointer, so the sink stays alive for as long
        // as the loop uses it.
        thread_ = std::thread([this, sink] {
            for (int n = 0; n < counter_.limit; ++n) {
                if (!sink->send(Item{n})) {
                    counter_.refused = true;
                    return;
                }
                ++counter_.sent;
            }
        });
    }
    // Joining waits for the loop to end, so destruction finishes only after a send has returned
    // false or the limit is reached; stops counts only fully finished streams.
    ~CountingStream() override {
        thread_.join();
        ++counter_.stops;
    }

private:
    // Held by reference: the Counter must outlive every stream built from it.
    Counter& counter_;
    std::thread thread_;
};

// A stream subscription with the fixed key "counter"; each start builds a CountingStream reporting
// into the given counter.
Subscription counting(Counter& counter, std::size_t capacity) {
    return Subscription::stream("counter", capacity, [&counter](std::shared_ptr<Sink> sink) {
        return std::make_unique<CountingStream>(std::move(sink), counter);
    });
}

// The same key declared after every batch keeps the one running stream; undeclaring it stops the
// stream and discards items already sent, and declaring it again starts a fresh one.
TEST(Subscriptions, StartNewKeysStopGoneOnesAndDropTheirItems) {
    gui_app();
    TestProgram program;
    Counter counter;
    // Each Toggle flips this, and the next subscriptions call adds or omits the stream.
    bool declared = true;
    std::optional<std::size_t> items_when_dropped;
    program.on_update = [&](const Payload& m) {
        if (m.get<Toggle>()) declared = !declared;
        return Task::none();
    };
    program.on_subscriptions = [&] {
        std::vector<Subscription> subs;
        if (declared) {
            subs.push_back(counting(counter, 8));
        } else if (!items_when_dropped) {
            // Taken only at the first subscriptions call after undeclaring, so it is the item
            // count at the moment the stream was dropped.
            items_when_dropped = program.count<Item>();
        }
        return subs;
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Item>() >= 50; }));
    // starts == 1 although subscriptions() is called after each of at least 50 items' batches.
    EXPECT_EQ(counter.starts, 1); // declared again after every batch, started once

    runtime.post(Toggle{});
    // stops == 1 means the destructor joined the thread, which the stream's send loop allows only
    // after a refused send.
    ASSERT_TRUE(runtime.process_until([&] { return counter.stops == 1; }));
    EXPECT_TRUE(counter.refused);
    ASSERT_TRUE(items_when_dropped);
    // Whatever was still on its way is never applied.
    EXPECT_FALSE(runtime.process_until([&] { return program.count<Item>() != *items_when_dropped; },
                                       std::chrono::milliseconds(200)));

    runtime.post(Toggle{});
    // A second Toggle declares the key again, and the runtime is expected to build a new stream,
    // making starts 2.
    ASSERT_TRUE(runtime.process_until([&] { return counter.starts == 2; }));
}

// With capacity 3 and ten items, the stream's thread must block on the fourth send until the loop
// drains some.
TEST(Subscriptions, ASinkWaitsWhileCapacityItemsAreUndelivered) {
    gui_app();
    TestProgram program;
    Counter counter;
    counter.limit = 10;
    program.on_subscriptions = [&] { return std::vector<Subscription>{counting(counter, 3)}; };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    // The loop is not running: three items go out, the fourth send waits.
    ASSERT_TRUE(bv::test::wait_until([&] { return counter.sent == 3; }));
    // Waiting 200 ms without processing events shows the fourth send still blocked.
    EXPECT_FALSE(
        bv::test::wait_until([&] { return counter.sent > 3; }, std::chrono::milliseconds(200)));
    // Once the loop runs, all ten arrive, and the check below requires them in the order sent,
    // Item{0} to Item{9}.
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Item>() == 10; }));
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(*program.received[n].get<Item>(), Item{n});
}

// Capacity 2 but five sends made on the main thread inside the stream's factory; each must return
// true without waiting, or the thread that runs the loop would block itself.
TEST(Subscriptions, ASinkNeverWaitsOnTheMainThread) {
    gui_app();
    TestProgram program;
    // A stream with nothing to run: its factory already sent everything.
    struct Quiet : Stream {};
    program.on_subscriptions = [] {
        return std::vector<Subscription>{
            Subscription::stream("menu", 2, [](std::shared_ptr<Sink> sink) {
                // Like a menu's click handler: sends from the main thread, past the capacity.
                for (int n = 0; n < 5; ++n)
                    EXPECT_TRUE(sink->send(Item{n}));
                return std::make_unique<Quiet>();
            })};
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Item>() == 5; }));
}

// However many messages wait when the loop comes round, from wherever they came, they are applied
// together and the view is built and reconciled once, showing the last of them.
TEST(Batches, EveryQueuedMessageIsAppliedBeforeOneRender) {
    // Fifty messages waiting at once, from each of three sources in turn.
    constexpr int burst = 50;
    enum class From { MainThread, OtherThread, Stream };
    struct Case {
        const char* name;
        From from;
    };
    const Case cases[] = {
        {"posted on the main thread", From::MainThread},
        {"posted from another thread", From::OtherThread},
        {"sent by a stream", From::Stream},
    };
    gui_app();
    for (const Case& c : cases) {
        TestProgram program;
        Counter counter;
        counter.limit = burst;
        // -1 until any Item is applied, so a view built before the burst shows -1.
        int last = -1;
        std::vector<int> shown; // the last item applied, at each view
        program.on_update = [&](const Payload& m) {
            if (const auto* item = m.get<Item>()) last = item->n;
            return Task::none();
        };
        program.on_view = [&] {
            shown.push_back(last);
            return Element(Text{.content = std::to_string(last)});
        };
        if (c.from == From::Stream) {
            // More room than the burst: the stream sends it all without waiting for the loop.
            program.on_subscriptions = [&] {
                return std::vector<Subscription>{counting(counter, burst + 1)};
            };
        }
        Runtime runtime(program, no_command);
        runtime.start(Task::none());
        // Baselines taken after start's own render, so only renders caused by the burst are
        // counted.
        const std::size_t renders = runtime.renders();
        const std::size_t views = shown.size();
        // Every case only queues the burst; nothing is applied until process_until runs the loop.
        switch (c.from) {
        case From::MainThread:
            for (int n = 0; n < burst; ++n)
                runtime.post(Item{n});
            break;
        case From::OtherThread: {
            std::thread poster([&] {
                for (int n = 0; n < burst; ++n)
                    runtime.post(Item{n});
            });
            // Joining before processing guarantees all fifty are queued before the loop comes
            // round.
            poster.join();
            break;
        }
        case From::Stream:
            // The stream's thread must have sent all fifty before the loop runs, so they wait
            // together.
            ASSERT_TRUE(bv::test::wait_until([&] { return counter.sent == burst; })) << c.name;
            break;
        }
        ASSERT_TRUE(runtime.process_until([&] { return program.count<Item>() == burst; }))
            << c.name;
        // One more turn of the loop, to catch any extra render the burst might still cause.
        runtime.process_events();
        // Exactly one render for fifty messages, and the view then shows 49, the last item.
        EXPECT_EQ(runtime.renders(), renders + 1) << c.name;
        ASSERT_EQ(shown.size(), views + 1) << c.name;
        EXPECT_EQ(shown.back(), burst - 1) << c.name;
        // Items are applied in the order they were posted or sent, whichever the source.
        for (int n = 0; n < burst; ++n)
            EXPECT_EQ(*program.received[static_cast<std::size_t>(n)].get<Item>(), Item{n})
                << c.name;
    }
}

// A 150 ms timer: the first tick is expected no sooner than 150 ms after start, not at once.
TEST(Subscriptions, ATimerTicksFirstOnePeriodAfterItStarts) {
    gui_app();
    TestProgram program;
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> ticks;
    program.on_update = [&](const Payload& m) {
        if (m.get<Tick>()) ticks.push_back(Clock::now());
        return Task::none();
    };
    program.on_subscriptions = [] {
        return std::vector<Subscription>{
            Subscription::every(std::chrono::milliseconds(150), Tick{})};
    };
    Runtime runtime(program, no_command);
    // Taken before start, so each measured interval can only be longer than the runtime's own,
    // keeping the lower bounds safe.
    const auto started = Clock::now();
    runtime.start(Task::none());
    ASSERT_TRUE(runtime.process_until([&] { return ticks.size() >= 3; }));
    // Only lower bounds: a loaded machine delivers ticks late, never early. The k-th tick comes
    // no sooner than k periods after the start, so none came at the start and none doubled up.
    ASSERT_GE(ticks.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // For k = 0, 1, 2 the bounds are 150, 300 and 450 ms after started.
        EXPECT_GE(ticks[k] - started, std::chrono::milliseconds(150) * (k + 1)) << "tick " << k;
    }
}

TEST(Window, ACloseRequestBecomesAMessageAndTheWindowStays) {
    gui_app();
    struct Case {
        const char* name;
        bool subscribed;
    };
    for (const Case& c : {Case{"subscribed", true}, Case{"not subscribed", false}}) {
        SCOPED_TRACE(c.name);
        TestProgram program;
        program.on_subscriptions = [&] {
            std::vector<Subscription> subs;
            if (c.subscribed) {
                subs.push_back(
                    Subscription::close_requests([](WindowId id) { return Payload(Closed{id}); }));
            }
            return subs;
        };
        Runtime runtime(program, no_command);
        runtime.start(Task::none());
        // close() returning false means the close request was refused, and the window stays shown
        // either way.
        EXPECT_FALSE(runtime.window()->close());
        runtime.process_events();
        EXPECT_TRUE(runtime.window()->isVisible());
        if (c.subscribed) {
            ASSERT_TRUE(runtime.process_until([&] { return program.count<Closed>() == 1; }));
        } else {
            // Unsubscribed, the refused close produces no message at all.
            EXPECT_TRUE(program.received.empty());
        }
    }
}

// Activating the runtime's window yields Focused{true}; another window taking the activation
// yields Focused{false}.
TEST(Window, FocusChangesBecomeMessages) {
    gui_app();
    TestProgram program;
    program.on_subscriptions = [] {
        return std::vector<Subscription>{
            Subscription::window_focus([](bool f) { return Payload(Focused{f}); })};
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    runtime.window()->activateWindow();
    ASSERT_TRUE(runtime.process_until([&] {
        return !program.received.empty() && program.received.back() == Payload(Focused{true});
    }));
    // A second top-level widget that takes activation away from the runtime's window.
    QWidget other;
    other.show();
    other.activateWindow();
    // received is not empty here, since the first wait already required a message, so back() is
    // valid.
    ASSERT_TRUE(
        runtime.process_until([&] { return program.received.back() == Payload(Focused{false}); }));
}

// Go sets step 1 and returns a command and a delivered message; the command must see step 1
// already rendered, and After must arrive in a later batch.
TEST(Tasks, RunAfterTheirBatchIsCommittedAndRendered) {
    gui_app();
    TestProgram program;
    int step = 0;
    // Atomic so the executor can read it whichever thread calls it.
    std::atomic<int> rendered_step{0};
    std::size_t views_when_after = 0;
    program.on_update = [&](const Payload& m) {
        if (m.get<Go>()) {
            step = 1;
            // A batch of two tasks: the Command runs through the executor, and After is posted
            // back as a message.
            return Task::batch({Task::perform(Command{}), Task::done(After{})});
        }
        // Records how many views had been built when After was applied.
        if (m.get<After>()) views_when_after = static_cast<std::size_t>(program.views);
        return Task::none();
    };
    program.on_view = [&] {
        rendered_step = step;
        return Element(Text{.content = std::to_string(step)});
    };
    Executor executor = [&](const Payload& command) -> Payload {
        // Answers Command with a Result holding the step last rendered; any other command gets an
        // empty payload.
        if (command.get<Command>()) return Result{rendered_step.load()};
        return {};
    };
    Runtime runtime(program, executor);
    runtime.start(Task::none());
    // Views built so far, including start's first render.
    const int views_before = program.views;
    runtime.post(Go{});
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Result>() == 1; }));
    ASSERT_TRUE(runtime.process_until([&] { return program.count<After>() == 1; }));
    // The command saw the committed and rendered state.
    for (const auto& m : program.received) {
        if (const auto* r = m.get<Result>()) {
            EXPECT_EQ(r->seen_step, 1);
        }
    }
    // The delivered message came in a later batch, after the render of Go's batch.
    EXPECT_EQ(views_when_after, static_cast<std::size_t>(views_before + 1));
    // Start's task was none, so Go is the first message recorded.
    EXPECT_EQ(program.received.front(), Payload(Go{}));
}

// Standard error of the process goes into a pipe while this lives; what has arrived so far is
// read without waiting, so a test can poll for a line written on another thread.
class StderrPipe {
public:
    // Redirects file descriptor 2 into a fresh pipe; if pipe2 fails nothing is redirected and
    // open() reports false.
    StderrPipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        // Flushed first, so output already buffered still goes to the real standard error.
        std::fflush(stderr);
        // Kept to restore standard error in the destructor.
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
        read_ = fds[0];
    }
    // Flushes what was written while redirected into the pipe, then puts the saved descriptor back
    // in place.
    ~StderrPipe() {
        if (read_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(read_);
    }
    bool open() const { return read_ >= 0; }
    // Reads everything available until read returns 0 or -1 (no more data yet) and appends it to
    // all text seen so far, then counts occurrences of line from the start; the count is
    // cumulative over the pipe's life.
    std::size_t count(const std::string& line) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) > 0;)
            text_.append(buffer, static_cast<std::size_t>(n));
        std::size_t found = 0;
        // Searching again from at + 1 also counts overlapping occurrences.
        for (auto at = text_.find(line); at != std::string::npos; at = text_.find(line, at + 1))
            ++found;
        return found;
    }

private:
    int read_ = -1, saved_ = -1;
    std::string text_;
};

// Two commands throw, one a std::exception and one a bare int; each should log one line, post
// nothing, and leave the executor answering later commands.
TEST(Tasks, AnExecutorThatThrowsIsLoggedAndLaterCommandsAreStillAnswered) {
    gui_app();
    TestProgram program;
    program.on_update = [](const Payload& m) {
        if (m.get<Go>())
            return Task::batch({Task::perform(Failing{.standard = true}),
                                Task::perform(Failing{.standard = false})});
        if (m.get<After>()) return Task::perform(Command{});
        return Task::none();
    };
    Executor executor = [](const Payload& command) -> Payload {
        if (const auto* failing = command.get<Failing>()) {
            // std::bad_alloc stands for the standard-exception case; the int below covers anything
            // else.
            if (failing->standard) throw std::bad_alloc();
            throw 7;
        }
        return Result{};
    };
    // Created before the runtime, so anything the runtime writes to standard error is caught.
    StderrPipe err;
    ASSERT_TRUE(err.open());
    Runtime runtime(program, executor);
    runtime.start(Task::none());
    const std::string line = "[brambleview] a command ended without an answer\n";
    runtime.post(Go{});
    // One line per failed command: two in all.
    ASSERT_TRUE(runtime.process_until([&] { return err.count(line) == 2; }));

    runtime.post(After{});
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Result>() == 1; }));
    // The successful command adds no further line.
    EXPECT_EQ(err.count(line), 2u);
    // Go, After and the Result: the two failures added no message.
    EXPECT_EQ(program.received.size(), 3u) << "the failed commands posted nothing";
}

// The task given to start is expected to run only after the first view, so After is applied when
// views is 1.
TEST(Tasks, StartTaskRunsAfterTheFirstRender) {
    gui_app();
    TestProgram program;
    int views_when_applied = -1;
    program.on_update = [&](const Payload&) {
        views_when_applied = program.views;
        return Task::none();
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::done(After{}));
    ASSERT_TRUE(runtime.process_until([&] { return program.count<After>() == 1; }));
    EXPECT_EQ(views_when_applied, 1);
}

// Focus actions run after their batch's render, so they can name a widget that render just
// created.
TEST(Actions, FocusWidgetPutsTheKeyboardFocusIntoAFieldOfTheViewJustRendered) {
    gui_app();
    TestProgram program;
    bool editing = false;
    auto focus = [](std::string id) {
        return Task::act(Action{.kind = Action::Kind::FocusWidget, .text = std::move(id)});
    };
    program.on_update = [&](const Payload& m) {
        // Toggle asks to focus an id no view ever shows.
        if (m.get<Toggle>()) return focus("nothing-shown");
        if (!m.get<Go>()) return Task::none();
        editing = true; // the editor appears in this batch's render
        return focus("editor");
    };
    program.on_view = [&] {
        Column column;
        column.children.push_back(Element(TextInput{.value = "first"}).with_id("first"));
        column.children.push_back(Element(TextInput{.value = "second"}).with_id("second"));
        if (editing) column.children.push_back(Element(Editor{}).with_id("editor"));
        return Element(std::move(column));
    };
    Runtime runtime(program, no_command);
    // Start's task asks for "second", which exists only once the first render has run.
    runtime.start(focus("second"));
    // The window must be active for QApplication::focusWidget() to report a widget in it.
    runtime.window()->activateWindow();
    ASSERT_TRUE(runtime.process_until([&] { return runtime.window()->isActiveWindow(); }));
    ASSERT_NE(runtime.find("second"), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), runtime.find("second"));

    runtime.post(Go{});
    ASSERT_TRUE(runtime.process_until([&] { return runtime.find("editor") != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), runtime.find("editor"));

    // An id that names nothing shown leaves the focus where it is.
    runtime.post(Toggle{});
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Toggle>() == 1; }));
    EXPECT_EQ(QApplication::focusWidget(), runtime.find("editor"));
}

// Each action is triggered through an update in its own batch, and its effect on the clipboard,
// the program, the window or the runtime is checked.
TEST(Actions, ClipboardAppearanceMinimiseAndQuit) {
    gui_app();
    TestProgram program;
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    // Posts a Toggle first, then replaces on_update: the Toggle stays queued until process_events,
    // so the new handler answers it with a copy of this action.
    auto act = [&](Action::Kind kind, std::string text = {}) {
        Action a;
        a.kind = kind;
        a.text = std::move(text);
        // Set on every action but used only where an appearance is reported back, as a Seen
        // message.
        a.on_appearance = [](Appearance x) { return Payload(Seen{x}); };
        runtime.post(Toggle{});
        program.on_update = [a](const Payload& m) {
            return m.get<Toggle>() ? Task::act(a) : Task::none();
        };
        runtime.process_events();
    };

    // Non-ASCII text, checking the clipboard round trip through UTF-8.
    act(Action::Kind::WriteClipboard, "Grüße 👋");
    ASSERT_TRUE(runtime.process_until(
        [] { return QGuiApplication::clipboard()->text() == QString::fromUtf8("Grüße 👋"); }));

    act(Action::Kind::QueryAppearance);
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Seen>() == 1; }));
    // Without a settings portal the platform palette answers: never unknown.
    for (const auto& m : program.received) {
        if (const auto* s = m.get<Seen>()) {
            EXPECT_NE(s->appearance, Appearance::Unknown);
        }
    }

    // Minimise and Unminimise are checked through the window's own isMinimized state.
    act(Action::Kind::Minimise);
    ASSERT_TRUE(runtime.process_until([&] { return runtime.window()->isMinimized(); }));
    act(Action::Kind::Unminimise);
    ASSERT_TRUE(runtime.process_until([&] { return !runtime.window()->isMinimized(); }));

    // False before the Quit action, so the change is due to that action.
    EXPECT_FALSE(runtime.quit_requested());
    act(Action::Kind::Quit);
    ASSERT_TRUE(runtime.process_until([&] { return runtime.quit_requested(); }));
}

// A w by h RGBA image filled with one half-transparent colour, encoded as PNG bytes.
std::vector<std::uint8_t> png(int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(QColor(10, 20, 30, 128));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {data.begin(), data.end()};
}

TEST(Window, HasItsSizesAndAnIconOnlyFromAnImageThatDecodes) {
    gui_app();
    const std::vector<std::uint8_t> good = png(32, 32);
    // Keeps only the first 20 bytes, too few for the image to decode.
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 20);
    struct Case {
        const char* name;
        // A view into vectors that outlive the loop; the "none" case passes an empty span.
        std::span<const std::uint8_t> icon;
        bool has_icon;
    };
    for (const Case& c :
         {Case{"png", good, true}, Case{"truncated", truncated, false}, Case{"none", {}, false}}) {
        SCOPED_TRACE(c.name);
        TestProgram program;
        WindowSettings settings;
        settings.icon = c.icon;
        Runtime runtime(program, no_command, settings);
        runtime.start(Task::none());
        // Only the icon is set, so the sizes come from WindowSettings defaults.
        EXPECT_EQ(runtime.window()->size(), QSize(1180, 780));
        EXPECT_EQ(runtime.window()->minimumSize(), QSize(1080, 620));
        EXPECT_EQ(!runtime.window()->windowIcon().isNull(), c.has_icon);
        // Title from TestProgram's window_title default.
        EXPECT_EQ(runtime.window()->windowTitle(), "Test");
    }
}

// Runs the probe program named by BV_START_PROBE in a child process, as its failed start ends that
// process: an unknown platform must exit 1 with one "Error: " line, offscreen must exit 0.
TEST(Start, AToolkitThatCannotStartReportsErrorAndExitsWithOne) {
    struct Case {
        const char* name;
        const char* platform;
        int status;
    };
    for (const Case& c :
         {Case{"unknown platform", "nonexistent", 1}, Case{"offscreen", "offscreen", 0}}) {
        SCOPED_TRACE(c.name);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", c.platform);
        probe.setProcessEnvironment(env);
        probe.start(BV_START_PROBE, {});
        // Up to 30 seconds for the child to finish.
        ASSERT_TRUE(probe.waitForFinished(30000));
        // Normal exit: the failure is reported through the exit code, not by crashing.
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), c.status);
        const QString err = QString::fromUtf8(probe.readAllStandardError());
        if (c.status == 1) {
            EXPECT_TRUE(err.startsWith("Error: ")) << err.toStdString();
            EXPECT_TRUE(err.endsWith("\n"));
            // Exactly one newline, and it is the last character, so the report is a single line.
            EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
            // More than the "Error: " prefix and newline, so some message text follows the prefix.
            EXPECT_GT(err.size(), 12);
        }
    }
}

} // namespace
} // namespace bv::toolkit::test
