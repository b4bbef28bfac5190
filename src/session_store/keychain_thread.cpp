#include "session_store/keychain_thread.hpp"

#include "session_store/session_store.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <qt6keychain/keychain.h>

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

QString qt(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Starts the job on the keychain thread; `done` receives the outcome there.
void start_job(JobKind kind, const QByteArray& secret,
               std::promise<std::expected<std::string, std::string>> done) {
    QKeychain::Job* job = nullptr;
    switch (kind) {
    case JobKind::Read:
        job = new QKeychain::ReadPasswordJob(qt(service));
        break;
    case JobKind::Write: {
        auto* write = new QKeychain::WritePasswordJob(qt(service));
        // Stored as text, so the item holds the token's UTF-8 bytes as they are.
        write->setTextData(QString::fromUtf8(secret));
        job = write;
        break;
    }
    case JobKind::Remove:
        job = new QKeychain::DeletePasswordJob(qt(service));
        break;
    }
    job->setKey(qt(account));
    // Without a keychain the token is not kept at all rather than written to a plain file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    QObject::connect(
        job, &QKeychain::Job::finished, job,
        [kind, done = std::make_shared<decltype(done)>(std::move(done))](QKeychain::Job* ended) {
            if (ended->error() != QKeychain::NoError) {
                done->set_value(std::unexpected(ended->errorString().toStdString()));
            } else if (kind == JobKind::Read) {
                const auto bytes = static_cast<QKeychain::ReadPasswordJob*>(ended)->binaryData();
                done->set_value(std::string(bytes.constData(), bytes.size()));
            } else {
                done->set_value(std::string());
            }
        });
    job->start();
}

} // namespace

bool keychain_usable() {
    return QCoreApplication::instance() != nullptr && QDBusConnection::sessionBus().isConnected();
}

std::expected<std::string, std::string> run_job(JobKind kind, std::string_view secret) {
    const std::unexpected stopped(std::string("the keychain is no longer available"));
    auto& thread = keychain_thread();
    if (!thread_running) return stopped;
    std::promise<std::expected<std::string, std::string>> done;
    auto outcome = done.get_future();
    const bool queued = QMetaObject::invokeMethod(
        thread.home(),
        [kind, bytes = QByteArray(secret.data(), static_cast<qsizetype>(secret.size())),
         done = std::move(done)]() mutable { start_job(kind, bytes, std::move(done)); },
        Qt::QueuedConnection);
    if (!queued) return stopped;
    try {
        return outcome.get();
    } catch (const std::future_error&) {
        // The thread stopped with the job still queued.
        return stopped;
    }
}

} // namespace bv::session_store::detail
