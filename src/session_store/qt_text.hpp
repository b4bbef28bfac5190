#pragma once
// The store's plain UTF-8 strings as Qt's, for the calls to QtKeychain and the Secret Service.

#include <QString>

#include <string_view>

namespace bv::session_store::detail {

inline QString to_qstring(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace bv::session_store::detail
