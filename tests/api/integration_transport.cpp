// The shared HTTP client against a real HTTPS server on loopback: status mapping, failures before
// and after the response head, refused header values, the negotiated protocol, the shared
// connection pool and the bounded download.

#include "api/api.hpp"

#include "integration_server.hpp"
#include "support/loopback.hpp"
#include "support/support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace bv::api {
namespace {

using test::TestServer;

// Five MiB, 5,242,880 bytes: the limit handed to `download` in every test below, where a body of
// exactly this size is taken and one of a byte more is refused.
constexpr std::size_t preview_limit = 5 * 1024 * 1024;

// Builds a GET for `path` on the client's own base URL, so a test of the base URL sees the form
// the client made of it; the token is "tok" unless a test passes its own.
Request get(const Api& api, std::string path, std::optional<std::string> token = "tok") {
    return Request{"GET", api.base_url() + path, std::move(token), {}};
}

// `server` is declared before `api` because `api` is made from `server.base()` when the fixture is
// built, and members are built in the order they are declared.
class Transport : public ::testing::Test {
protected:
    TestServer server;
    Api api = Api::create(server.base());
};

TEST_F(Transport, MapsEveryStatusOutsideSuccessToItsError) {
    struct Case {
        int status;
        Result<std::string> expected;
    };
    const Case cases[] = {
        {200, "{\"body\":200}"},
        {201, "{\"body\":201}"},
        {204, ""},
        {299, "{\"body\":299}"},
        {302, std::unexpected(ApiError::http(302))},
        {400, std::unexpected(ApiError::http(400))},
        {401, std::unexpected(ApiError::of(ApiError::Kind::Unauthorized))},
        {403, std::unexpected(ApiError::of(ApiError::Kind::Forbidden))},
        {404, std::unexpected(ApiError::http(404))},
        {429, std::unexpected(ApiError::of(ApiError::Kind::RateLimited))},
        {500, std::unexpected(ApiError::http(500))},
        {503, std::unexpected(ApiError::http(503))},
    };
    // Each case is served by one route that answers with the status in its path and echoes that
    // number in the body, so a success shows which case answered it: 201 gives {"body":201}.
    server.on("GET", R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        // A 204 gets no content, which is why its case expects an empty string rather than a JSON
        // body.
        if (res.status != 204)
            res.set_content("{\"body\":" + std::string(req.matches[1]) + "}", "application/json");
        // The 302 points to /status/200; if the client followed it, the server would see one
        // request more than there are cases, which the count after the loop catches.
        if (res.status == 302) res.set_header("Location", "/status/200");
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(api.exchange(get(api, "/status/" + std::to_string(c.status))), c.expected);
    }
    // A redirect is an answer of its own, not followed.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(Transport, SendsTheProgramsHeadersOverHttp11) {
    server.answer("GET", "/api/auth/me", 200, "{}");
    // The token holds a tab and punctuation to show that they are sent unchanged after "Bearer ".
    ASSERT_TRUE(api.exchange(get(api, "/api/auth/me", "a.b-c_d=\t~")));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& headers = requests[0].headers;
    EXPECT_EQ(requests[0].target, "/api/auth/me");
    EXPECT_EQ(headers.find("User-Agent")->second, "BrambleviewDesktop/0.1.0");
    EXPECT_EQ(headers.find("Authorization")->second, "Bearer a.b-c_d=\t~");
    // A count of one shows the client sends a single Authorization header, with no copy added.
    EXPECT_EQ(headers.count("Authorization"), 1u);
}

TEST_F(Transport, BaseUrlLosesEveryTrailingSlash) {
    server.answer("GET", "/api/x", 200, "{}");
    // With each tail the base URL must equal the server's bare base, and each request must still
    // arrive as /api/x rather than //api/x.
    for (const std::string tail : {"", "/", "///"}) {
        SCOPED_TRACE("tail '" + tail + "'");
        const auto other = Api::create(server.base() + tail);
        EXPECT_EQ(other.base_url(), server.base());
        EXPECT_TRUE(other.exchange(get(other, "/api/x")));
    }
    for (const auto& r : server.requests())
        EXPECT_EQ(r.target, "/api/x");
}

TEST_F(Transport, RefusesAHeaderValueWithAControlByteBeforeSendingAnything) {
    server.answer("GET", "/api/auth/me", 200, "{}");
    // The NUL case is built with an explicit length of 5, because a C string would end at the NUL
    // and drop it and the 'x' after it.
    const std::string bad[] = {
        "tok\nInjected: yes", "tok\r", std::string("tok\0x", 5), "tok\x7f", "\x1b[0m", "tok\x1f"};
    for (const auto& token : bad) {
        SCOPED_TRACE(testing::PrintToString(token));
        EXPECT_EQ(api.exchange(get(api, "/api/auth/me", token)),
                  std::unexpected(ApiError::of(ApiError::Kind::Network)));
    }
    // No request reached the server at all, so each refusal happened before anything was sent.
    EXPECT_EQ(server.arrived(), 0);
    // A tab and bytes beyond ASCII are allowed.
    EXPECT_TRUE(api.exchange(get(api, "/api/auth/me", "t\tok\xC3\xA9")));
    EXPECT_EQ(server.arrived(), 1);
}

// The answer declares 1000 bytes and a success, writes 16, then drops the connection. Because the
// head already arrived, the error is Invalid here; the same cut in a download is Network.
TEST_F(Transport, BodyCutOffAfterASuccessfulHeadIsInvalid) {
    server.on("GET", "/cut", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "application/json",
                                 [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     // The provider is called again at offset 16. Returning false
                                     // there ends the response before the declared length is
                                     // reached.
                                     if (offset > 0) return false; // the connection drops
                                     sink.write("{\"success\":true,", 16);
                                     return true;
                                 });
    });
    EXPECT_EQ(api.exchange(get(api, "/cut")),
              std::unexpected(ApiError::of(ApiError::Kind::Invalid)));
}

TEST_F(Transport, NoHeadWithinTheTotalTimeOutIsNetwork) {
    std::mutex mutex;
    std::condition_variable released_cv;
    bool released = false;
    // The handler blocks until `released` is set, so no head can come within the total time-out of
    // 300 ms.
    server.on("GET", "/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        released_cv.wait(lock, [&] { return released; });
        res.set_content("{}", "application/json");
    });
    const auto quick = Api::create(
        server.base(), Timeouts{std::chrono::seconds(10), std::chrono::milliseconds(300)});
    const auto result = quick.exchange(get(quick, "/slow"));
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    released_cv.notify_all();
    EXPECT_EQ(result, std::unexpected(ApiError::of(ApiError::Kind::Network)));
}

// A service that takes `hold` for each answer and counts the answers under way at once.
struct HeldAnswers {
    explicit HeldAnswers(std::chrono::milliseconds hold) : hold(hold) {}
    std::chrono::milliseconds hold;
    std::mutex mutex;
    // `now` counts the answers in the handler at this moment, and `most` is the highest value
    // `now` reached. Both are changed only under `mutex`.
    int now = 0, most = 0;

    void serve(TestServer& server) {
        server.on("GET", "/held", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                // The count goes up before the hold starts and down after it ends, so two calls
                // are counted together only when their holds overlap.
                most = std::max(most, ++now);
            }
            std::this_thread::sleep_for(hold); // the service's own pace
            {
                std::lock_guard lock(mutex);
                --now;
            }
            res.set_content(R"({"success":true,"data":{}})", "application/json");
        });
    }
    // Calls /held `count` times at once, each from a thread of its own, and gives how many
    // succeeded.
    static int call_at_once(const Api& api, int count) {
        std::vector<std::thread> threads;
        std::atomic<int> good = 0;
        for (int i = 0; i < count; ++i) {
            // Each thread takes its own copy of `api`; the clones share one connection pool, as
            // ClonesShareOneConnectionPool shows.
            threads.emplace_back([copy = api, &good] {
                if (copy.exchange(get(copy, "/held"))) ++good;
            });
        }
        for (auto& t : threads)
            t.join();
        return good.load();
    }
};

TEST_F(Transport, AFloodOfCallsGetsItsAnswersThroughAFewConnections) {
    HeldAnswers held(std::chrono::milliseconds(100));
    held.serve(server);
    // Far more calls at once than the server has workers (8): every one open at the same time
    // would show as 8 answers under way.
    EXPECT_EQ(HeldAnswers::call_at_once(api, 40), 40);
    // The peak of answers under way can be no higher than the client's pool size,
    // `max_connections`, even with 40 calls.
    EXPECT_LE(held.most, static_cast<int>(max_connections));
    EXPECT_GE(held.most, 2) << "the calls did not run side by side at all";
}

TEST_F(Transport, ACallWaitingForAConnectionHasItsWholeTotalTimeOut) {
    // Two connections, answers of 1 s and eight calls: the last two wait 3 s for a connection,
    // longer than the total time-out of 2.5 s that each call has once under way, which leaves
    // a busy machine 1.5 s for the handshake and the rest of a call.
    HeldAnswers held(std::chrono::milliseconds(1000));
    held.serve(server);
    // The third argument caps this client at two connections. Eight calls of 1 s each run in four
    // rounds, so the last pair starts at about 3 s. They still succeed only if time spent waiting
    // for a connection is not counted toward their 2.5 s total.
    const auto narrow = Api::create(
        server.base(), Timeouts{std::chrono::seconds(10), std::chrono::milliseconds(2500)}, 2);
    EXPECT_EQ(HeldAnswers::call_at_once(narrow, 8), 8);
    // At most two answers were ever under way at once, so the cap held.
    EXPECT_LE(held.most, 2);
}

TEST(TransportFailures, AServerThatNeverAnswersTheHandshakeHitsTheConnectTimeOut) {
    test::process_test_ca();
    // The kernel completes the TCP handshake for the backlog; nobody ever speaks TLS.
    const test::Port silent(true);
    const auto api = Api::create(silent.base_url(),
                                 Timeouts{std::chrono::milliseconds(300), std::chrono::hours(1)});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(api.exchange(get(api, "/x")), std::unexpected(ApiError::of(ApiError::Kind::Network)));
    // Only the connect time-out can have ended it; the total one is an hour.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
}

TEST(TransportFailures, UnreachableUntrustedOrMalformedIsNetwork) {
    // A server whose certificate comes from a CA nobody trusts.
    test::process_test_ca();
    test::TempDir other_dir;
    // A second test CA, made in a temporary directory, signs the certificate of this server, so
    // the chain leads to a CA the client does not trust.
    const auto other = test::make_test_ca(other_dir.path());
    httplib::SSLServer untrusted(other.server_cert.c_str(), other.server_key.c_str());
    untrusted.Get("/x", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    std::thread thread;
    // `serve_on_loopback` returns the port and starts the server on `thread`. The server must be
    // stopped before the join at the end, or the join would wait on a server that is still
    // serving.
    const int port = test::serve_on_loopback(untrusted, thread);

    // A port nobody listens on.
    const test::Port closed(false);

    struct Case {
        const char* name;
        std::string base;
    };
    const Case cases[] = {
        {"untrusted certificate", "https://127.0.0.1:" + std::to_string(port)},
        {"closed port", closed.base_url()},
        {"not a URL", "not a url"},
        {"unsupported scheme", "file:///etc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto api = Api::create(c.base);
        // Every one of the four cases, whether trust, a closed port, a malformed URL or an
        // unsupported scheme, ends in the same Network error.
        EXPECT_EQ(api.exchange(get(api, "/x")),
                  std::unexpected(ApiError::of(ApiError::Kind::Network)));
    }
    untrusted.stop();
    thread.join();
}

TEST(TransportProtocol, OffersOnlyHttp11InAlpn) {
    test::RawServer server("{}");
    const auto api = Api::create(server.base());
    EXPECT_EQ(api.exchange(get(api, "/x")), std::string("{}"));
    // RawServer records the ALPN list as the client offered it. ElementsAre checks that this list
    // holds exactly one entry, http/1.1, and nothing else.
    EXPECT_THAT(server.offered(), testing::ElementsAre("http/1.1"));
}

TEST_F(Transport, ClonesShareOneConnectionPool) {
    server.answer("GET", "/api/x", 200, "{}");
    std::vector<int> ports;
    std::mutex mutex;
    // The client port of each request identifies its TCP connection, so two equal ports mean the
    // second call reused the first call's connection.
    server.on("GET", "/port", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        ports.push_back(req.remote_port);
        res.set_content("{}", "application/json");
    });
    // A copy of `api`, used to show that a copy draws from the same pool as the original.
    const Api clone = api;
    ASSERT_TRUE(api.exchange(get(api, "/port")));
    ASSERT_TRUE(clone.exchange(get(clone, "/port")));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], ports[1]); // the second call reused the first one's connection

    // Many calls at once on clones all get their own answer.
    std::vector<std::thread> threads;
    std::atomic<int> good = 0;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([copy = api, &good, i] {
            // A distinct query per thread; the route pattern matches the path alone, so every
            // request is answered "{}".
            auto r = copy.exchange(get(copy, "/api/x?n=" + std::to_string(i)));
            if (r == std::string("{}")) ++good;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 16);
}

// ---- download -------------------------------------------------------------------------------

class Download : public Transport {
protected:
    void SetUp() override {
        // /fixed/N answers with N bytes and a Content-Length, so the client knows the size from
        // the head.
        server.on("GET", R"(/fixed/(\d+))",
                  [](const httplib::Request& req, httplib::Response& res) {
                      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "image/png");
                  });
        // Chunked, with no Content-Length; 0 means a body without end.
        server.on(
            "GET", R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
                const std::size_t total = std::stoul(req.matches[1]);
                res.set_chunked_content_provider("image/png", [total](std::size_t offset,
                                                                      httplib::DataSink& sink) {
                    // With total 0 the provider never reaches this branch, so the body has no end.
                    if (total != 0 && offset >= total) {
                        sink.done();
                        return true;
                    }
                    // Chunks are 64 KiB at most, with the last one cut to what remains. For 70000
                    // this gives 65536 and then 4464, and the next call at offset 70000 ends the
                    // body.
                    const std::size_t n =
                        total == 0 ? 64 * 1024 : std::min<std::size_t>(64 * 1024, total - offset);
                    const std::string chunk(n, 'y');
                    return sink.write(chunk.data(), chunk.size());
                });
            });
    }
    // `download` takes an absolute link, not a path on the client's base URL, so tests build one
    // from the server's base.
    std::string link(const std::string& path) const { return server.base() + path; }
};

TEST_F(Download, TakesABodyUpToTheLimitAndRefusesOneByteMore) {
    struct Case {
        const char* path;
        std::optional<std::size_t> size; // none: refused as too large
    };
    const auto exact = std::to_string(preview_limit);
    const auto over = std::to_string(preview_limit + 1);
    const Case cases[] = {
        {"/fixed/0", 0},
        {"/fixed/1", 1},
        {"/chunked/70000", 70000},
    };
    // These cases sit at the limit, exactly at it and one byte over, and are built at run time
    // from `preview_limit`. They are then merged with the small fixed cases above.
    const std::pair<std::string, std::optional<std::size_t>> sized[] = {
        {"/fixed/" + exact, preview_limit},   {"/fixed/" + over, std::nullopt},
        {"/chunked/" + exact, preview_limit}, {"/chunked/" + over, std::nullopt},
        {"/chunked/0", std::nullopt}, // a body without end stops at the limit
    };
    std::vector<std::pair<std::string, std::optional<std::size_t>>> all(std::begin(sized),
                                                                        std::end(sized));
    for (const auto& c : cases)
        all.emplace_back(c.path, c.size);
    for (const auto& [path, size] : all) {
        SCOPED_TRACE(path);
        // An empty `size` means the body must be refused as Invalid; otherwise the body must
        // arrive whole with exactly that size.
        const auto body = api.download(link(path), preview_limit);
        if (!size) {
            EXPECT_EQ(body, std::unexpected(ApiError::of(ApiError::Kind::Invalid)));
            continue;
        }
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->size(), *size);
    }
}

TEST_F(Download, EveryStatusOutsideSuccessIsHttpStatusAndNoTokenIsSent) {
    server.on("GET", R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_content("no", "text/plain");
    });
    for (const int status : {401, 403, 404, 429, 500}) {
        SCOPED_TRACE(status);
        // Statuses that `exchange` maps to kinds of their own, such as 401, 403 and 429, all come
        // back from `download` as plain HTTP statuses.
        EXPECT_EQ(api.download(link("/status/" + std::to_string(status)), preview_limit),
                  std::unexpected(ApiError::http(static_cast<std::uint16_t>(status))));
    }
    for (const auto& r : server.requests()) {
        // A download carries no bearer token but still sends the program's User-Agent.
        EXPECT_EQ(r.headers.count("Authorization"), 0u);
        EXPECT_EQ(r.headers.find("User-Agent")->second, "BrambleviewDesktop/0.1.0");
    }
}

TEST_F(Download, LinkWithoutHostOrThatDoesNotParseSendsNothing) {
    // The last two links take the server's https link and drop its first five letters, "https",
    // then put another scheme in front. The result points at the TLS port over plain http or ftp,
    // and the client must refuse it.
    const std::string links[] = {"", "not a link", "/fixed/1", "https://", "https:///fixed/1",
                                 "file:///etc/passwd", "https://exa mple.com/x", link("/fixed/1\n"),
                                 // Only over TLS, as the link's scheme says.
                                 "http" + link("/fixed/1").substr(5),
                                 "ftp" + link("/fixed/1").substr(5)};
    for (const auto& l : links) {
        SCOPED_TRACE(l);
        EXPECT_EQ(api.download(l, preview_limit),
                  std::unexpected(ApiError::of(ApiError::Kind::Network)));
    }
    // None of the links led to a request reaching the server.
    EXPECT_EQ(server.arrived(), 0);
}

// The service's answers have a limit of their own, which a declared length is held to as well.
TEST_F(Download, ServiceAnswersStopAtTheirLimit) {
    server.on("GET", R"(/declared/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // This route declares the length in its head but writes it only as asked, '[' first and
        // then spaces, in pieces of at most 64 KiB.
        res.set_content_provider(
            std::stoul(req.matches[1]), "application/json",
            [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                const std::string chunk(std::min<std::size_t>(length, 65536),
                                        offset == 0 ? '[' : ' ');
                return sink.write(chunk.data(), chunk.size());
            });
    });
    const auto exact = std::to_string(max_answer_bytes);
    const auto over = std::to_string(max_answer_bytes + 1);
    const std::pair<std::string, std::optional<std::size_t>> cases[] = {
        {"/fixed/" + exact, max_answer_bytes},
        {"/fixed/" + over, std::nullopt},
        {"/chunked/" + exact, max_answer_bytes},
        {"/chunked/" + over, std::nullopt},
        {"/chunked/0", std::nullopt},                             // no end
        {"/declared/" + std::to_string(100 << 20), std::nullopt}, // refused at the head
    };
    for (const auto& [path, size] : cases) {
        SCOPED_TRACE(path);
        // This uses `exchange`, not `download`, so the service's own answer limit applies here,
        // not `preview_limit`.
        const auto body = api.exchange(get(api, path));
        if (!size) {
            EXPECT_EQ(body, std::unexpected(ApiError::of(ApiError::Kind::Invalid)));
            continue;
        }
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->size(), *size);
    }
}

TEST_F(Download, BodyCutOffIsNetwork) {
    server.on("GET", "/cut", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "image/png",
                                 [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     // The body declares 1000 bytes but stops after three. For a
                                     // download this cut is Network, whereas the same cut in
                                     // `exchange` came back as Invalid.
                                     if (offset > 0) return false;
                                     sink.write("abc", 3);
                                     return true;
                                 });
    });
    EXPECT_EQ(api.download(link("/cut"), preview_limit),
              std::unexpected(ApiError::of(ApiError::Kind::Network)));
}

} // namespace
} // namespace bv::api
