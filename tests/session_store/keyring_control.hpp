#pragma once
// What a desktop does to the GNOME keyring under the running program, for tests inside
// keychain_env.sh's keyring mode: lock the login collection (the screen locks), unlock it again
// (the agent logs in anew), and freeze the daemon (it hangs) and thaw it.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/types.h>

namespace bv::test {

inline QDBusMessage secret_service_call(const QString& method, const QVariantList& arguments) {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// Locks the default collection; the error of the bus, or empty.
inline std::string lock_keyring() {
    const auto alias =
        secret_service_call(QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (alias.type() != QDBusMessage::ReplyMessage) return alias.errorMessage().toStdString();
    const auto keyring = alias.arguments().value(0).value<QDBusObjectPath>();
    if (keyring.path() == QStringLiteral("/")) return "no default collection";
    const auto locked = secret_service_call(QStringLiteral("Lock"),
                                            {QVariant::fromValue(QList<QDBusObjectPath>{keyring})});
    if (locked.type() != QDBusMessage::ReplyMessage) return locked.errorMessage().toStdString();
    return {};
}

// Unlocks the login collection with its password, as gnome-keyring does when the agent logs in
// anew: through the daemon's own interface for that, since the Secret Service's Unlock wants a
// prompt that no one here can answer. The error of the bus, or empty.
inline std::string unlock_keyring() {
    const char* password = std::getenv("BV_KEYRING_PASSWORD");
    if (!password) return "BV_KEYRING_PASSWORD is not set";
    // The password travels in a plain (unencrypted) session of this connection.
    const auto opened = secret_service_call(
        QStringLiteral("OpenSession"),
        {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (opened.type() != QDBusMessage::ReplyMessage) return opened.errorMessage().toStdString();
    const auto session = opened.arguments().value(1).value<QDBusObjectPath>();
    QDBusArgument secret;
    secret.beginStructure();
    secret << session << QByteArray() << QByteArray(password) << QStringLiteral("text/plain");
    secret.endStructure();
    auto unlock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"));
    unlock.setArguments({QVariant::fromValue(QDBusObjectPath(
                             QStringLiteral("/org/freedesktop/secrets/collection/login"))),
                         QVariant::fromValue(secret)});
    const auto unlocked = QDBusConnection::sessionBus().call(unlock);
    if (unlocked.type() != QDBusMessage::ReplyMessage) return unlocked.errorMessage().toStdString();
    return {};
}

// The process that owns the Secret Service's name, or 0.
inline pid_t keyring_pid() {
    auto ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask.setArguments({QStringLiteral("org.freedesktop.secrets")});
    const auto reply = QDBusConnection::sessionBus().call(ask);
    if (reply.type() != QDBusMessage::ReplyMessage) return 0;
    return static_cast<pid_t>(reply.arguments().value(0).toUInt());
}

// The keyring daemon stopped (SIGSTOP) for the object's lifetime: it holds every call until it
// is thawed. Thawed at the latest when the object goes, so that no test leaves it stopped.
class FrozenKeyring {
public:
    FrozenKeyring() : pid_(keyring_pid()) {
        if (pid_ > 0 && ::kill(pid_, SIGSTOP) != 0) pid_ = 0;
    }
    ~FrozenKeyring() { thaw(); }
    FrozenKeyring(const FrozenKeyring&) = delete;
    FrozenKeyring& operator=(const FrozenKeyring&) = delete;

    bool frozen() const { return pid_ > 0; }
    void thaw() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    pid_t pid_;
};

} // namespace bv::test
