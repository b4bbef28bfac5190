#include "api/client.hpp"

#include "api/http_memory.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <system_error>

namespace bv::api {

namespace {

constexpr const char* user_agent = "BrambleviewDesktop/0.1.0";

// Every connection verifies against the client's one trust store (see http_trust.hpp).
// Runs on the transfer thread, which made the store before its first transfer.
CURLcode use_trust_store(CURL*, void* ssl_ctx, void* arg) {
    const auto* store = static_cast<const TrustStore*>(arg);
    if (!store || !*store) return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), store->get());
    return CURLE_OK;
}

// A file's bytes handed to libcurl without a copy; the shared pointer keeps them alive until
// libcurl frees the form.
struct PartReader {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::size_t position = 0;
};

std::size_t read_part(char* buffer, std::size_t size, std::size_t count, void* arg) {
    auto& reader = *static_cast<PartReader*>(arg);
    const auto n = std::min(size * count, reader.bytes->size() - reader.position);
    std::memcpy(buffer, reader.bytes->data() + reader.position, n);
    reader.position += n;
    return n;
}

int seek_part(void* arg, curl_off_t offset, int origin) {
    auto& reader = *static_cast<PartReader*>(arg);
    if (origin != SEEK_SET || offset < 0 ||
        static_cast<std::uint64_t>(offset) > reader.bytes->size())
        return CURL_SEEKFUNC_CANTSEEK;
    reader.position = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

void free_part(void* arg) {
    delete static_cast<PartReader*>(arg);
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

std::once_flag global_init_once;
CURLcode global_init_result = CURLE_OK;

} // namespace

struct Client::Job {
    using Clock = std::chrono::steady_clock;
    CURL* easy = nullptr;
    bool once = false;       // a change: it may reach the service at most once
    int attempts = 0;        // requests about to go out for this transfer
    bool sent_again = false; // a second sending was refused: the first may have gone out whole
    // A change's clocks (see on_progress): the body's size when known before it goes (a form's
    // is known to libcurl only), the bytes of it gone out, when the last of them went, and when
    // all had gone.
    std::optional<curl_off_t> body_size;
    curl_off_t uploaded = 0;
    Clock::time_point last_upload;
    std::optional<Clock::time_point> sent_at;
    std::chrono::milliseconds stall{0}, total{0};
    std::optional<std::size_t> limit;
    bool trust_length = false;
    bool bytes = false;
    Outcome outcome;
    CURLcode result = CURLE_OK;
    std::promise<void> done;
};

namespace {

// Called by libcurl on the transfer thread for every header line. The blank line that ends the
// final head fixes the status; an answer outside 2xx is dropped there without reading its body.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* arg) {
    auto& job = *static_cast<Client::Job*>(arg);
    const auto n = size * count;
    const bool blank =
        (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
    if (!blank || job.outcome.status) return n;
    long code = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return n; // an interim 1xx head; the final one follows
    job.outcome.status = static_cast<std::uint16_t>(std::min(code, 65535L));
    if (code > 299) return 0;
    curl_off_t declared = -1;
    if (!job.trust_length || !job.limit ||
        curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) != CURLE_OK ||
        declared < 0)
        return n;
    if (static_cast<std::uint64_t>(declared) > *job.limit) {
        job.outcome.over_limit = true; // not one byte of such a body is read
        return 0;
    }
    // One allocation of the announced size; a body that then runs longer still stops at the limit.
    try {
        job.outcome.text.reserve(static_cast<std::size_t>(declared));
    } catch (...) { // no exception may cross libcurl
        job.outcome.out_of_memory = true;
        return 0;
    }
    return n;
}

// Called by libcurl on the transfer thread for every piece of the body. The limit is checked
// before each piece is kept, so the buffer never holds more than the limit.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* arg) {
    auto& job = *static_cast<Client::Job*>(arg);
    const auto n = size * count;
    if (n == 0) return 0;
    const auto held = job.bytes ? job.outcome.bytes.size() : job.outcome.text.size();
    if (job.limit && n > *job.limit - held) {
        job.outcome.over_limit = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // An exception thrown here would cross libcurl and end the program: lack of memory ends
    // the transfer instead.
    try {
        if (job.bytes)
            job.outcome.bytes.insert(job.outcome.bytes.end(), data, data + n);
        else
            job.outcome.text.append(data, n);
    } catch (...) {
        job.outcome.out_of_memory = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

// Called by libcurl on the transfer thread just before a request goes out on a connection. When a
// kept-alive connection dies after the request was written but before any answer byte, libcurl
// sends the same request again on a new connection. The service may have read and applied the
// first one, so a change never goes out a second time: the transfer ends without an answer
// instead. Refusing libcurl's rewind of the body would not be enough: a POST without a body
// needs no rewind and would still go out twice.
int before_request(void* arg, char*, char*, int, int) {
    auto& job = *static_cast<Client::Job*>(arg);
    ++job.attempts;
    if (job.attempts == 1) job.last_upload = Client::Job::Clock::now();
    if (!job.once || job.attempts == 1) return CURL_PREREQFUNC_OK;
    job.sent_again = true;
    return CURL_PREREQFUNC_ABORT;
}

// Called by libcurl on the transfer thread for a change, while it runs and at least once a tick.
// A large body over a slow link may take far longer than any answer should: while the body goes
// out, the change ends only when no byte of it has gone for the stall time; once it has gone out
// whole, the answer has the total time. Waiting for a connection counts for neither.
int on_progress(void* arg, curl_off_t, curl_off_t, curl_off_t upload_total, curl_off_t uploaded) {
    auto& job = *static_cast<Client::Job*>(arg);
    if (job.attempts == 0) return 0;
    const auto now = Client::Job::Clock::now();
    if (uploaded > job.uploaded) {
        job.uploaded = uploaded;
        job.last_upload = now;
    }
    if (!job.sent_at) {
        const bool whole = job.body_size ? uploaded >= *job.body_size
                                         : upload_total > 0 && uploaded >= upload_total;
        if (whole) job.sent_at = now;
    }
    if (job.sent_at) return now - *job.sent_at > job.total ? 1 : 0;
    return now - job.last_upload > job.stall ? 1 : 0;
}

} // namespace

// The progress of a change is checked at least once a tick, a small part of its shortest time.
Client::Client(Timeouts timeouts, std::size_t connections)
    : timeouts_(timeouts), connections_(std::max<std::size_t>(connections, 1)),
      tick_(std::clamp(std::min(timeouts.stall, timeouts.total) / 20, std::chrono::milliseconds(10),
                       std::chrono::milliseconds(1000))) {}

std::expected<std::shared_ptr<Client>, std::string> Client::create(Timeouts timeouts,
                                                                   std::size_t connections) {
    std::call_once(global_init_once, [] { global_init_result = init_libcurl_wiping_memory(); });
    if (global_init_result != CURLE_OK)
        return std::unexpected(std::string("libcurl: ") + curl_easy_strerror(global_init_result));

    // Trust and the protocol setting must be available, or no request could be made safely.
    {
        std::unique_ptr<CURL, EasyDeleter> probe(curl_easy_init());
        if (!probe) return std::unexpected(std::string("libcurl: cannot create a transfer"));
        if (auto rc = curl_easy_setopt(probe.get(), CURLOPT_SSL_CTX_FUNCTION, use_trust_store);
            rc != CURLE_OK)
            return std::unexpected(std::string("TLS setup: ") + curl_easy_strerror(rc));
        if (auto rc = curl_easy_setopt(probe.get(), CURLOPT_HTTP_VERSION,
                                       static_cast<long>(CURL_HTTP_VERSION_1_1));
            rc != CURLE_OK)
            return std::unexpected(std::string("HTTP/1.1: ") + curl_easy_strerror(rc));
    }

    std::shared_ptr<Client> client(new Client(timeouts, connections));
    {
        std::unique_ptr<CURL, EasyDeleter> probe(curl_easy_init());
        char* file = nullptr;
        char* dir = nullptr;
        if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &file) == CURLE_OK && file)
            client->system_ca_file_ = file;
        if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &dir) == CURLE_OK && dir)
            client->system_ca_dir_ = dir;
    }
    client->multi_ = curl_multi_init();
    if (!client->multi_) return std::unexpected(std::string("libcurl: cannot create the pool"));
    // The pool holds at most this many connections, open or idle, to all hosts together; the
    // transfer thread never runs more transfers than that at once (see run).
    auto* multi = static_cast<CURLM*>(client->multi_);
    const auto cap = static_cast<long>(client->connections_);
    if (curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, cap) != CURLM_OK ||
        curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, cap) != CURLM_OK ||
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, cap) != CURLM_OK)
        return std::unexpected(std::string("libcurl: cannot cap the pool"));
    try {
        client->thread_ = std::thread([raw = client.get()] { raw->run(); });
    } catch (const std::system_error& e) {
        return std::unexpected(std::string("transfer thread: ") + e.what());
    }
    return client;
}

Client::~Client() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    if (thread_.joinable()) thread_.join();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void Client::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    // Built here rather than by the caller of create, so start-up does not wait for it; every
    // transfer runs on this thread after it.
    trust_ = make_trust_store(system_ca_file_, system_ca_dir_);
    // An exception on this thread would end the program: where it allocates, lack of memory
    // fails the transfers concerned instead.
    std::vector<Job*> active;
    std::deque<Job*> waiting; // handed over, in order, until a connection is free for them
    const auto fail = [](Job* job, CURLcode result) {
        job->result = result;
        job->done.set_value();
    };
    const auto finish = [&](Job* job, CURLcode result) {
        curl_multi_remove_handle(multi, job->easy);
        std::erase(active, job);
        fail(job, result);
    };
    bool room = true;
    try {
        active.reserve(connections_);
    } catch (const std::bad_alloc&) {
        room = false;
    }
    for (;;) {
        std::vector<Job*> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            incoming.swap(queue_);
        }
        for (auto* job : incoming) {
            bool queued = false;
            if (room) {
                try {
                    waiting.push_back(job);
                    queued = true;
                } catch (const std::bad_alloc&) {}
            }
            if (!queued) fail(job, CURLE_FAILED_INIT);
        }
        // A transfer joins the multi handle only when it can have a connection at once, so its
        // total time-out, which libcurl counts from there, runs only while it is under way,
        // never while it waits behind others for a connection.
        while (active.size() < connections_ && !waiting.empty()) {
            Job* job = waiting.front();
            waiting.pop_front();
            if (curl_multi_add_handle(multi, job->easy) == CURLM_OK)
                active.push_back(job); // within the room reserved above: cannot throw
            else
                fail(job, CURLE_FAILED_INIT);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            void* job = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &job);
            finish(static_cast<Job*>(job), msg->data.result);
        }
        // A connection came free for a waiting transfer: hand it over before waiting.
        if (active.size() < connections_ && !waiting.empty()) continue;
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(tick_.count()), nullptr);
    }
    // Only reached when the last Api clone is gone, so no caller waits any more; end whatever
    // is left all the same.
    while (!active.empty())
        finish(active.back(), CURLE_ABORTED_BY_CALLBACK);
    for (auto* job : waiting)
        fail(job, CURLE_ABORTED_BY_CALLBACK);
    waiting.clear();
    std::lock_guard lock(mutex_);
    for (auto* job : queue_) {
        job->result = CURLE_ABORTED_BY_CALLBACK;
        job->done.set_value();
    }
    queue_.clear();
}

Outcome Client::perform(const Transfer& transfer) {
    Job job;
    job.limit = transfer.limit;
    job.trust_length = transfer.trust_length;
    job.bytes = transfer.bytes;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return {};
    job.easy = easy.get();
    CURL* e = easy.get();

    curl_easy_setopt(e, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, transfer.https_only ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
    const bool change = transfer.method != Transfer::Method::Get;
    if (change) {
        // A change's time-outs follow its body (on_progress).
        job.stall = timeouts_.stall;
        job.total = timeouts_.total;
        if (transfer.form.empty())
            job.body_size = static_cast<curl_off_t>(transfer.body ? transfer.body->size() : 0);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, static_cast<void*>(&job));
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    } else {
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.total.count()));
    }
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, use_trust_store);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&trust_));
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr); // the trust store holds the system's bundle
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(e, CURLOPT_PRIVATE, static_cast<void*>(&job));
    // A change with a body goes out on a connection of its own making. The service closes a
    // kept-alive connection once it has been idle for its own time-out, and a close that crosses
    // the next request on the wire cannot be told from a change that was read and then lost: the
    // change would end with its outcome unknown although it never arrived. A new connection
    // cannot have gone stale, whatever the service's time-out; it joins the pool for the reads
    // that follow. Reads keep reusing connections: libcurl asks a read again once when its reused
    // connection turns out dead, which changes nothing. So do the read marks, the one change
    // without a body and the one that live events repeat: a mark lost that way is harmless and
    // made again by the next event, and a connection for each would overrun the pool in a flood.
    const bool bodyless = !transfer.body && transfer.form.empty();
    if (change && !bodyless) curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    // Only the silent second sending is refused.
    job.once = change;
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, before_request);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, static_cast<void*>(&job));

    std::vector<std::string> lines = transfer.headers;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (!transfer.form.empty()) {
        mime.reset(curl_mime_init(e));
        if (!mime) return {};
        for (const auto& field : transfer.form) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            if (!part) return {};
            curl_mime_name(part, field.name.c_str());
            if (field.bytes) {
                auto* reader = new PartReader{field.bytes};
                if (curl_mime_data_cb(part, static_cast<curl_off_t>(field.bytes->size()), read_part,
                                      seek_part, free_part, reader) != CURLE_OK) {
                    delete reader;
                    return {};
                }
            } else {
                curl_mime_data(part, field.text.data(), field.text.size());
            }
            if (field.filename) curl_mime_filename(part, field.filename->c_str());
            if (field.type) curl_mime_type(part, field.type->c_str());
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, mime.get());
        lines.emplace_back("Expect:"); // the whole form goes out at once, not after a 100
    } else if (transfer.method != Transfer::Method::Get) {
        const std::size_t size = transfer.body ? transfer.body->size() : 0;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        // Sent from the caller's buffer, which outlives the transfer, rather than from a copy of
        // libcurl's own: a sign-in body holds the password, and the caller wipes its buffer.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, transfer.body ? transfer.body->c_str() : "");
        if (transfer.method == Transfer::Method::Put)
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
        // A request without a body of its own carries no form content type.
        if (!transfer.body) lines.emplace_back("Content-Type:");
        lines.emplace_back("Expect:");
    }

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& line : lines) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next) return {};
        (void)headers.release();
        headers.reset(next);
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    auto finished = job.done.get_future();
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return {};
        queue_.push_back(&job);
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    finished.wait();

    job.outcome.complete = job.result == CURLE_OK && job.outcome.status.has_value();
    job.outcome.delivered = job.sent_at.has_value() || job.sent_again;
    return std::move(job.outcome);
}

} // namespace bv::api
