#include "api/http_trust.hpp"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <filesystem>

namespace bv::api {

namespace {

std::string from_env_or(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value ? value : fallback;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

} // namespace

void TrustStoreDeleter::operator()(x509_store_st* store) const {
    X509_STORE_free(store);
}

TrustStore make_trust_store(const std::string& system_file, const std::string& system_dir) {
    TrustStore store(X509_STORE_new());
    if (!store) return store;
    const auto openssl_file =
        from_env_or(X509_get_default_cert_file_env(), X509_get_default_cert_file());
    const auto openssl_dir =
        from_env_or(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
    // Often the same bundle under two names; it is parsed once.
    if (!system_file.empty() && !same_file(system_file, openssl_file))
        X509_STORE_load_file(store.get(), system_file.c_str());
    if (!openssl_file.empty()) X509_STORE_load_file(store.get(), openssl_file.c_str());
    // Folders are looked up by hash at verification time, so adding them costs nothing now.
    if (!system_dir.empty()) X509_STORE_load_path(store.get(), system_dir.c_str());
    if (!openssl_dir.empty() && !same_file(system_dir, openssl_dir))
        X509_STORE_load_path(store.get(), openssl_dir.c_str());
    // As libcurl does for its own store: an intermediate in the store may anchor a chain.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    ERR_clear_error(); // a missing file is no failure; keep it out of libcurl's error report
    return store;
}

} // namespace bv::api
