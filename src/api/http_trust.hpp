#pragma once
// The certificates every TLS connection of the client trusts: the system store (the bundle and
// folder libcurl was built to use) plus what the standard OpenSSL variables SSL_CERT_FILE and
// SSL_CERT_DIR name, so a local development CA can be added without touching the system.
//
// Parsing the system bundle costs tens of milliseconds; it is done once per client and the store
// is shared by every connection instead of being loaded again for each handshake.

#include <memory>
#include <string>

struct x509_store_st;

namespace bv::api {

struct TrustStoreDeleter {
    void operator()(x509_store_st* store) const;
};
using TrustStore = std::unique_ptr<x509_store_st, TrustStoreDeleter>;

// `system_file` and `system_dir` may be empty. Never fails: unreadable sources add nothing.
TrustStore make_trust_store(const std::string& system_file, const std::string& system_dir);

} // namespace bv::api
