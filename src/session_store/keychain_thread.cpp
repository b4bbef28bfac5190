#include "session_store/keychain_thread.hpp"

#include "session_store/qt_text.hpp"
#include "session_store/session_store.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QLatin1StringView>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <memory>

namespace bv::session_store::detail {

namespace {

// Cleared when the thread stops at exit; a job asked for afterwards (from a thread that outlives
// the exit sequence) ends at once instead of touching what is gone. Trivially destructible, so it
// stays readable to the end.
std::atomic<bool> thread_running{false};

class KeychainThread {
public:
    KeychainThread() {
        thread_->setObjectName(QStringLiteral("keychain"));
        home_->moveToThread(thread_);
        thread_->start();
        thread_running = true;
    }

    // At exit the thread is stopped, unless a job still hangs in the keychain: then it is left
    // to the end of the process rather than holding the exit up.
    ~KeychainThread() {
        thread_running = false;
        thread_->quit();
        if (thread_->wait(QDeadlineTimer(2000))) {
            delete home_;
            delete thread_;
        }
    }

    KeychainThread(const KeychainThread&) = delete;
    KeychainThread& operator=(const KeychainThread&) = delete;

    // An object living on the thread: what is invoked on it runs there.
    QObject* home() const { return home_; }

private:
    QThread* thread_ = new QThread;
    QObject* home_ = new QObject;
};

KeychainThread& keychain_thread() {
    static KeychainThread instance;
    return instance;
}

// Starts the job on the keychain thread; `done` receives the outcome there.
void start_job(JobKind kind, const QByteArray& secret,
               std::promise<std::expected<std::string, JobError>> done) {
    QKeychain::Job* job = nullptr;
    switch (kind) {
    case JobKind::Read:
        job = new QKeychain::ReadPasswordJob(to_qstring(service));
        break;
    case JobKind::Write: {
        auto* write = new QKeychain::WritePasswordJob(to_qstring(service));
        // Stored as text, so the item holds the token's UTF-8 bytes as they are.
        write->setTextData(QString::fromUtf8(secret));
        job = write;
        break;
    }
    case JobKind::Remove:
        job = new QKeychain::DeletePasswordJob(to_qstring(service));
        break;
    }
    job->setKey(to_qstring(account));
    // Without a keychain the token is not kept at all rather than written to a plain file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    QObject::connect(
        job, &QKeychain::Job::finished, job,
        [kind, done = std::make_shared<decltype(done)>(std::move(done))](QKeychain::Job* ended) {
            if (ended->error() != QKeychain::NoError) {
                const auto what = ended->error() == QKeychain::EntryNotFound
                                      ? JobError::Kind::NotFound
                                      : JobError::Kind::Failed;
                done->set_value(
                    std::unexpected(JobError{what, ended->errorString().toStdString()}));
            } else if (kind == JobKind::Read) {
                const auto bytes = static_cast<QKeychain::ReadPasswordJob*>(ended)->binaryData();
                done->set_value(std::string(bytes.constData(), bytes.size()));
            } else {
                done->set_value(std::string());
            }
        });
    job->start();
}

// The services QtKeychain stores secrets with on Linux: the Secret Service (through libsecret)
// and, inside KDE sessions, the wallet daemon of Plasma 5 or of KDE 4.
constexpr std::array keychain_services{
    QLatin1StringView("org.freedesktop.secrets"),
    QLatin1StringView("org.kde.kwalletd5"),
    QLatin1StringView("org.kde.kwalletd"),
};

// Whether the bus's answer to `method` (a list of names) holds one of the keychain services.
// Asked with a plain message rather than through the bus's interface object, which keeps the
// last error in a member and so must not be shared between threads.
bool bus_lists_keychain(const QDBusConnection& bus, const QString& method) {
    const auto ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), method);
    const auto reply = bus.call(ask);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const auto names = reply.arguments().constFirst().toStringList();
    return std::ranges::any_of(keychain_services,
                               [&names](QLatin1StringView name) { return names.contains(name); });
}

// A number of seconds as people write it: "10", "0.5".
std::string seconds_text(double seconds) {
    return QString::number(seconds, 'g', 3).toStdString();
}

} // namespace

bool keychain_usable() {
    if (QCoreApplication::instance() == nullptr) return false;
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // A service that is not running yet but that the bus starts on first use counts as well.
    return bus_lists_keychain(bus, QStringLiteral("ListNames")) ||
           bus_lists_keychain(bus, QStringLiteral("ListActivatableNames"));
}

std::expected<std::string, JobError> run_job(JobKind kind, std::chrono::milliseconds deadline,
                                             std::string_view secret) {
    const std::unexpected stopped(
        JobError{JobError::Kind::Failed, "the keychain is no longer available"});
    auto& thread = keychain_thread();
    if (!thread_running) return stopped;
    std::promise<std::expected<std::string, JobError>> done;
    auto outcome = done.get_future();
    const bool queued = QMetaObject::invokeMethod(
        thread.home(),
        [kind, bytes = QByteArray(secret.data(), static_cast<qsizetype>(secret.size())),
         done = std::move(done)]() mutable { start_job(kind, bytes, std::move(done)); },
        Qt::QueuedConnection);
    if (!queued) return stopped;
    // A keychain daemon that hangs (stopped, or waiting on a prompt no one sees) holds a job for
    // the bus's own time-outs, about fifty seconds; the caller waits no longer than it was given.
    if (outcome.wait_for(deadline) != std::future_status::ready) {
        const auto seconds = std::chrono::duration<double>(deadline).count();
        return std::unexpected(
            JobError{JobError::Kind::TimedOut,
                     "the keychain did not answer within " + seconds_text(seconds) + " s"});
    }
    try {
        return outcome.get();
    } catch (const std::future_error&) {
        // The thread stopped with the job still queued.
        return stopped;
    }
}

} // namespace bv::session_store::detail
