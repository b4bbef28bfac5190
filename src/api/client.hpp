#pragma once
// The shared HTTP client: one libcurl multi handle driven by one transfer thread, so the requests
// of every Api clone share one connection pool (libcurl cannot share connections between threads
// otherwise). A caller hands over a prepared transfer and blocks until the thread has finished it.

#include "api/api.hpp"
#include "api/http_trust.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bv::api {

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::optional<std::string> filename; // none: a plain field, with no Content-Type of its own
    std::optional<std::string> type;     // the part's Content-Type
    std::string text;                    // the field's value when `bytes` is null
    std::shared_ptr<const std::vector<std::uint8_t>> bytes; // a file's bytes, read in place
};

// A request as the transfer thread sends it. Header values have been checked by the caller.
struct Transfer {
    enum class Method { Get, Post, Put };
    Method method = Method::Get;
    std::string url;
    std::vector<std::string> headers; // complete "Name: value" lines
    std::optional<std::string> body;  // sent as is with a Content-Length
    std::vector<FormPart> form;       // when not empty: a multipart body instead of `body`
    std::optional<std::size_t> limit; // the most body bytes taken before the transfer stops
    // A declared Content-Length above the limit ends the transfer at the head, and one within it
    // sizes the buffer at once.
    bool trust_length = false;
    bool bytes = false;      // the body goes to Outcome::bytes rather than Outcome::text
    bool https_only = false; // refuse any other scheme, also on the way through a proxy
};

// What became of a transfer.
struct Outcome {
    std::optional<std::uint16_t> status; // the final response head's status, once it arrived
    bool complete = false;               // the body was read to its end
    bool over_limit = false;             // the body would have passed the transfer's limit
    bool out_of_memory = false;          // the body could not be kept
    // The request went out whole, its body included, or may have: the service may have acted on
    // it even without an answer.
    bool delivered = false;
    // The body of a 2xx answer, in the one buffer that the reader reads; other bodies are not read.
    std::string text;
    std::vector<std::uint8_t> bytes;
};

class Client {
public:
    // Sets up libcurl and starts the transfer thread; the text says what failed.
    // At most `connections` transfers run at once, each on a connection of its own (HTTP/1.1);
    // the others wait their turn in the order they came.
    static std::expected<std::shared_ptr<Client>, std::string> create(Timeouts timeouts,
                                                                      std::size_t connections);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Runs one transfer on the transfer thread and waits for its end.
    Outcome perform(const Transfer& transfer);

    struct Job;

private:
    Client(Timeouts timeouts, std::size_t connections);
    void run();

    Timeouts timeouts_;
    std::size_t connections_;
    std::chrono::milliseconds tick_; // the longest the transfer thread waits between its checks
    std::string system_ca_file_, system_ca_dir_; // what libcurl would load for each connection
    TrustStore trust_;                           // made and used by the transfer thread only
    void* multi_ = nullptr; // CURLM, touched only by the transfer thread after start-up
    std::mutex mutex_;
    std::vector<Job*> queue_; // handed over, not yet added to the multi handle
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace bv::api
