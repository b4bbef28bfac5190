/*
 * Asks the Secret Service over the session bus whether it holds the store's keychain item, whether
 * its collection is locked or not. item_attributes builds the same user/server attribute map that
 * QtKeychain gives the item. secret_service_holds_item sends that map in a SearchItems call and
 * blocks for no longer than the deadline.
 */
#include "session_store/secret_service.hpp"

#include "session_store/qt_text.hpp"
#include "session_store/session_store.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>
#include <QString>

namespace bv::session_store::detail {

namespace {

// The attributes QtKeychain gives the item in the Secret Service (its "org.qt.keychain"
// schema): the account as "user", the service as "server".
QDBusArgument item_attributes() {
    QDBusArgument attributes;
    attributes.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    // Account and service come from session_store.hpp, so the search names the same item the store
    // writes.
    for (const auto& [name, value] : {std::pair{QStringLiteral("user"), to_qstring(account)},
                                      std::pair{QStringLiteral("server"), to_qstring(service)}}) {
        attributes.beginMapEntry();
        attributes << name << value;
        attributes.endMapEntry();
    }
    attributes.endMap();
    return attributes;
}

} // namespace

std::optional<bool> secret_service_holds_item(std::chrono::milliseconds deadline) {
    const auto bus = QDBusConnection::sessionBus();
    // A deadline of zero or less, such as one a caller has already spent, skips the call rather
    // than handing the bus a non-positive timeout.
    if (!bus.isConnected() || deadline.count() <= 0) return std::nullopt;
    auto search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search.setArguments({QVariant::fromValue(item_attributes())});
    const auto reply = bus.call(search, QDBus::Block, static_cast<int>(deadline.count()));
    // Anything but a reply carrying exactly two lists counts as no answer: an error reply, no
    // service on the bus, or no reply in time.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return std::nullopt;
    // The unlocked items, then the locked ones.
    for (const auto& found : reply.arguments())
        if (!qdbus_cast<QList<QDBusObjectPath>>(found).isEmpty()) return true;
    return false;
}

} // namespace bv::session_store::detail
