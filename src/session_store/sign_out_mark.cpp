#include "session_store/sign_out_mark.hpp"

#include <QSettings>
#include <QString>

namespace bv::session_store {

namespace {

// The user's settings of the program: $XDG_CONFIG_HOME/Orvane/Brambleview.conf on Linux. Named
// in full, so no application object is needed for it.
QSettings settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                     QStringLiteral("Brambleview"));
}

const QString key = QStringLiteral("session/signed_out");

} // namespace

bool signed_out() {
    return settings().value(key, false).toBool();
}

bool set_signed_out(bool on) {
    auto s = settings();
    if (on)
        s.setValue(key, true);
    else
        s.remove(key);
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace bv::session_store
