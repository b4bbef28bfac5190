#include "toolkit/qt/streams.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QThread>

#include <algorithm>
#include <system_error>
#include <thread>

namespace bv::toolkit::qt {

void Gate::post(Payload message, std::shared_ptr<SinkImpl> sink) {
    std::lock_guard lock(mutex_);
    if (!target_) return;
    QMetaObject::invokeMethod(
        target_,
        [deliver = deliver_, message = std::move(message), sink = std::move(sink)]() mutable {
            deliver(std::move(message), std::move(sink));
        },
        Qt::QueuedConnection);
}

void Gate::close() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

bool SinkImpl::send(Payload message) {
    std::unique_lock lock(mutex_);
    // On the main thread waiting would stop the very loop that delivers the items: items sent
    // from there (a menu's click, say) are queued without waiting.
    const bool main_thread = QCoreApplication::instance() &&
                             QThread::currentThread() == QCoreApplication::instance()->thread();
    if (!main_thread) space_.wait(lock, [this] { return stopped_ || in_flight_ < capacity_; });
    if (stopped_) return false;
    ++in_flight_;
    // Posted under the lock, so that once `stop` has returned no item can still be on its way.
    gate_->post(std::move(message), shared_from_this());
    return true;
}

bool SinkImpl::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void SinkImpl::delivered() {
    std::lock_guard lock(mutex_);
    if (in_flight_ > 0) --in_flight_;
    space_.notify_all();
}

void SinkImpl::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    space_.notify_all();
}

WorkerPool::WorkerPool(std::size_t size, std::chrono::milliseconds idle_timeout,
                       std::size_t kept_idle)
    : size_(std::max<std::size_t>(size, 1)), state_(std::make_shared<State>()) {
    state_->idle_timeout = idle_timeout;
    state_->kept_idle = kept_idle;
}

WorkerPool::~WorkerPool() {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->jobs.clear();
    state_->wake.notify_all();
}

bool WorkerPool::submit(std::function<void()> job) {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    // Every waiting job has an idle thread woken for it until it is taken; one more needs a
    // thread, while the pool has room for one.
    if (state_->jobs.size() > state_->idle && state_->threads < size_) {
        try {
            std::thread(&WorkerPool::work, state_).detach();
            ++state_->threads;
        } catch (const std::system_error&) {
            // The system has no thread to give. With threads of its own the pool still runs the
            // job once one comes free; with none, nothing ever would.
            if (state_->threads == 0) {
                state_->jobs.pop_back();
                return false;
            }
        }
    }
    state_->wake.notify_one();
    return true;
}

std::size_t WorkerPool::threads() const {
    std::lock_guard lock(state_->mutex);
    return state_->threads;
}

std::size_t WorkerPool::idle() const {
    std::lock_guard lock(state_->mutex);
    return state_->idle;
}

std::size_t WorkerPool::waiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->jobs.size();
}

void WorkerPool::work(std::shared_ptr<State> state) {
    std::unique_lock lock(state->mutex);
    const auto ready = [&] { return state->stopping || !state->jobs.empty(); };
    for (;;) {
        ++state->idle;
        // Only a thread beyond the kept ones waits with a time-out: at most `kept_idle` threads
        // ever wait without one, so the kept ones never wake an idle program.
        bool woken = true;
        if (state->idle > state->kept_idle) {
            woken = state->wake.wait_for(lock, state->idle_timeout, ready);
        } else {
            state->wake.wait(lock, ready);
        }
        if (!woken && state->idle > state->kept_idle) {
            --state->idle;
            break; // no job waits, so none counts on this thread
        }
        --state->idle;
        if (state->stopping) break;
        if (state->jobs.empty()) continue; // timed out, but now among the kept ones
        auto job = std::move(state->jobs.front());
        state->jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr; // release what the job holds before waiting again
        lock.lock();
    }
    --state->threads;
}

namespace {

constexpr auto portal_service = "org.freedesktop.portal.Desktop";
constexpr auto portal_path = "/org/freedesktop/portal/desktop";
constexpr auto portal_interface = "org.freedesktop.portal.Settings";
constexpr auto appearance_group = "org.freedesktop.appearance";
constexpr auto scheme_key = "color-scheme";

// The portal wraps the value once in SettingChanged and twice in Read's answer.
std::optional<uint> scheme_of(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok ? std::optional(scheme) : std::nullopt;
}

} // namespace

AppearanceWatcher::AppearanceWatcher(std::function<void(Appearance)> on_change, QObject* parent)
    : QObject(parent), on_change_(std::move(on_change)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portal_service, portal_path, portal_interface, "SettingChanged", this,
                    SLOT(setting_changed(QDBusMessage)));
    }
}

Appearance AppearanceWatcher::from_palette() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Appearance::Dark
                                                                                : Appearance::Light;
}

void AppearanceWatcher::query(std::function<void(Appearance)> answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer(from_palette());
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal_service, portal_path, portal_interface, "Read");
    call << QString(appearance_group) << QString(scheme_key);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, answer = std::move(answer)] {
                watcher->deleteLater();
                const QDBusMessage reply = watcher->reply();
                std::optional<uint> scheme;
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    scheme = scheme_of(reply.arguments().front());
                }
                answer(adopt(scheme));
            });
}

void AppearanceWatcher::palette_changed() {
    if (!portal_) on_change_(from_palette());
}

void AppearanceWatcher::setting_changed(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() != 3 || args[0].toString() != appearance_group ||
        args[1].toString() != scheme_key) {
        return;
    }
    const auto scheme = scheme_of(args[2]);
    if (!scheme) return;
    on_change_(adopt(scheme));
}

Appearance AppearanceWatcher::adopt(std::optional<uint> scheme) {
    portal_ = scheme && (*scheme == 1 || *scheme == 2);
    if (!portal_) return from_palette();
    return *scheme == 1 ? Appearance::Dark : Appearance::Light;
}

} // namespace bv::toolkit::qt
