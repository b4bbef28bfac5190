#pragma once
// What the runtime runs besides the window: the worker pool for commands, the sink that feeds a
// custom stream's items to the update loop with back-pressure, and the system appearance.

#include "toolkit/subscription.hpp"
#include "toolkit/task.hpp"

#include <QDBusMessage>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace bv::toolkit::qt {

class SinkImpl;

// The way from any thread back to the main thread. Once closed (the runtime is going away)
// nothing more is delivered.
class Gate {
public:
    using Deliver = std::function<void(Payload, std::shared_ptr<SinkImpl>)>;
    // `deliver` runs on the thread of `target`, by a queued invocation.
    Gate(QObject* target, Deliver deliver) : target_(target), deliver_(std::move(deliver)) {}
    void post(Payload message, std::shared_ptr<SinkImpl> sink = {});
    void close();

private:
    std::mutex mutex_;
    QObject* target_;
    Deliver deliver_;
};

// Thread-safe. Items count as in flight from `send` until the update loop applies them.
class SinkImpl : public Sink, public std::enable_shared_from_this<SinkImpl> {
public:
    SinkImpl(std::size_t capacity, std::shared_ptr<Gate> gate)
        : capacity_(std::max<std::size_t>(capacity, 1)), gate_(std::move(gate)) {}
    bool send(Payload message) override;
    bool stopped() const override;
    // Main thread: one item reached the program.
    void delivered();
    // After this returns, no send gets through and waiting senders return false.
    void stop();

private:
    mutable std::mutex mutex_;
    std::condition_variable space_;
    std::size_t capacity_;
    std::size_t in_flight_ = 0;
    bool stopped_ = false;
    std::shared_ptr<Gate> gate_;
};

// Threads for jobs: at most `size` at once, with a queue behind them in the order of submission.
// A job holds its thread for as long as it blocks, so jobs that may block for long get a pool of
// their own (the runtime keeps one for service calls and one for the rest), and no job waits for
// another job of its own pool. Threads are made as jobs find none idle, up to `size`; idle ones
// beyond `kept_idle` end after `idle_timeout` without work, so that a burst does not leave its
// threads around all day. Threads are detached: a job still running when the pool goes finishes
// on its own, and its result is dropped by the closed gate.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t size,
                        std::chrono::milliseconds idle_timeout = std::chrono::seconds(30),
                        std::size_t kept_idle = 2);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Queues the job. False, with the job dropped unrun, when the pool has no thread and the
    // system gives it none: nothing would ever run the job, so the caller answers for it.
    [[nodiscard]] bool submit(std::function<void()> job);
    std::size_t size() const { return size_; }
    // The threads the pool has now, busy or idle; how many of them wait for work; the jobs that
    // wait for a thread.
    std::size_t threads() const;
    std::size_t idle() const;
    std::size_t waiting() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        std::size_t threads = 0, idle = 0;
        std::chrono::milliseconds idle_timeout;
        std::size_t kept_idle;
        bool stopping = false;
    };
    static void work(std::shared_ptr<State> state);
    std::size_t size_;
    std::shared_ptr<State> state_;
};

// The system's light or dark appearance: the freedesktop settings portal's
// "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light), or the lightness of the
// platform palette where the portal has no answer.
class AppearanceWatcher : public QObject {
    Q_OBJECT
public:
    explicit AppearanceWatcher(std::function<void(Appearance)> on_change,
                               QObject* parent = nullptr);
    // Asks the portal without blocking; `answer` runs on the main thread.
    void query(std::function<void(Appearance)> answer);
    // The platform palette changed: counts only while the portal does not answer.
    void palette_changed();
    static Appearance from_palette();

public slots:
    // The portal's SettingChanged signal: group, key and the new value in a variant.
    void setting_changed(const QDBusMessage& message);

private:
    // The appearance a portal answer means; an answer without a preference (or none at all)
    // hands the choice back to the platform palette.
    Appearance adopt(std::optional<uint> scheme);

    std::function<void(Appearance)> on_change_;
    bool portal_ = false; // the portal answered with a preference
};

} // namespace bv::toolkit::qt
