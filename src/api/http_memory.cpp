#include "api/http_memory.hpp"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#if defined(__APPLE__)
#include <malloc/malloc.h>
#else
#include <malloc.h>
#endif

namespace bv::api {

namespace {

std::size_t block_size(void* p) {
#if defined(__APPLE__)
    return malloc_size(p);
#else
    return malloc_usable_size(p);
#endif
}

void wiping_free(void* p) {
    if (!p) return;
    OPENSSL_cleanse(p, block_size(p));
    std::free(p);
}

void* wiping_realloc(void* p, std::size_t n) {
    if (!p) return std::malloc(n);
    const std::size_t old = block_size(p);
    if (n <= old) return p; // it fits where it is
    // Moved by hand, so that the old block is wiped rather than given back as it is.
    void* moved = std::malloc(n);
    if (!moved) return nullptr;
    std::memcpy(moved, p, old);
    wiping_free(p);
    return moved;
}

char* wiping_strdup(const char* s) {
    const std::size_t n = std::strlen(s) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, s, n);
    return copy;
}

} // namespace

CURLcode init_libcurl_wiping_memory() {
    return curl_global_init_mem(CURL_GLOBAL_ALL, &std::malloc, &wiping_free, &wiping_realloc,
                                &wiping_strdup, &std::calloc);
}

} // namespace bv::api
