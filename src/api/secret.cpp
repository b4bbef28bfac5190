#include "api/secret.hpp"

#include <openssl/crypto.h>

namespace bv::api {

void wipe(std::string& text) {
    // Writing up to the capacity through resize stays within what the string owns; short texts
    // live inside the string object itself and are covered the same way.
    text.resize(text.capacity());
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

} // namespace bv::api
