#include "session_store/secret_text.hpp"

#include "text/trim.hpp"

#include <QByteArrayView>
#include <QStringDecoder>

namespace bv::session_store::detail {

namespace {

// Strict: overlong forms, surrogates, values past U+10FFFF and cut-off sequences all fail.
bool valid_utf8(const std::string& bytes) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decode(QByteArrayView(bytes.data(), std::ssize(bytes)));
    return !decode.hasError();
}

} // namespace

std::optional<std::string> token_from_secret(std::string secret) {
    if (!valid_utf8(secret) || text::trim(secret).empty()) return std::nullopt;
    return secret;
}

} // namespace bv::session_store::detail
