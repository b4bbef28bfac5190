#pragma once
// libcurl's own memory is wiped before it is given back. A request passes through libcurl's
// buffers on its way out (a small body is copied next to the head), and the body of a sign-in
// holds the password, the head of every other call the session token.

#include <curl/curl.h>

namespace bv::api {

// curl_global_init with allocation functions that overwrite each block before freeing it.
CURLcode init_libcurl_wiping_memory();

} // namespace bv::api
