#include "notify/show.hpp"

#include "notify/control_free.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdio>
#include <string>

namespace bv::notify {

namespace {

constexpr auto service = "org.freedesktop.Notifications";
constexpr auto path = "/org/freedesktop/Notifications";
constexpr auto interface = "org.freedesktop.Notifications";
// A notification server answers at once; one that hangs must not hold a worker for long.
constexpr int call_timeout_ms = 10'000;

void log_line(const char* prefix, const QString& detail) {
    const auto line = std::string("[brambleview] ") + prefix + detail.toStdString() + "\n";
    std::fputs(line.c_str(), stderr);
}

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The error's description as the bus gives it: its message, else its name.
QString describe(const QDBusMessage& reply) {
    if (!reply.errorMessage().isEmpty()) return reply.errorMessage();
    if (!reply.errorName().isEmpty()) return reply.errorName();
    return QStringLiteral("no answer from the notification service");
}

// A blocking call on the shared session bus; the reply is an error message when there is no bus.
QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const auto error = bus.lastError();
        return QDBusMessage::createError(
            error.name().isEmpty() ? QStringLiteral("org.freedesktop.DBus.Error.NoServer")
                                   : error.name(),
            error.message().isEmpty() ? QStringLiteral("no session bus") : error.message());
    }
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, call_timeout_ms);
}

// Servers that read markup in bodies would show a visitor's "<b>" or "&amp;" as formatting; they
// say so in their capabilities.
bool reads_body_markup() {
    const auto reply = call(QStringLiteral("GetCapabilities"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
}

QString escape_markup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

} // namespace

void show(std::string_view title, std::string_view body) {
    auto text = from_utf8(without_controls(body));
    if (reads_body_markup()) text = escape_markup(text);
    const QVariantList arguments{
        QStringLiteral("Brambleview"), // application name
        QVariant::fromValue(0u),       // replaces no earlier notification
        QString(),                     // no icon
        from_utf8(without_controls(title)),
        text,
        QStringList(),           // no actions
        QVariantMap(),           // no hints
        QVariant::fromValue(-1), // the server's default time-out
    };
    const auto reply = call(QStringLiteral("Notify"), arguments);
    if (reply.type() != QDBusMessage::ReplyMessage)
        log_line("notification failed: ", describe(reply));
}

void prepare() {
    const auto reply = call(QStringLiteral("GetServerInformation"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        log_line("notifications unavailable: ", describe(reply));
}

} // namespace bv::notify
