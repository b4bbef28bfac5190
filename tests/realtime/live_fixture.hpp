#pragma once
// What the live channel's integration tests share: the fixture with its test CA, the settings
// and identities of the tests, and capturing standard error.

#include "node_server.hpp"
#include "test_sink.hpp"

#include "realtime/session.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace bv::realtime {

using namespace std::chrono_literals;
using nlohmann::json;
using test::holds;
using test::NodeServer;
using test::TestSink;
using test::wait_until;

inline std::size_t thread_count() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Sends standard error to a file while it lives.
class StderrCapture {
public:
    explicit StderrCapture(std::filesystem::path path) : path_(std::move(path)) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    std::vector<std::string> lines() const {
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

private:
    std::filesystem::path path_;
    int saved_ = -1;
};

class LiveChannel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The control client writes TLS records without MSG_NOSIGNAL; a server that has already
        // closed the connection must not end the test run.
        std::signal(SIGPIPE, SIG_IGN);
        dir_ = new test::TempDir;
        ca_ = new test::TestCa(test::make_test_ca(dir_->path()));
        test::trust_test_ca(*ca_);
    }
    static void TearDownTestSuite() {
        delete ca_;
        delete dir_;
    }

    static Settings fast() {
        Settings settings;
        settings.first_wait = 50ms;
        settings.connect_timeout = 5s;
        return settings;
    }

    // The client of the status check, with time-outs shorter than the product's.
    static api::Api service(const std::string& base_url) {
        return api::Api::create(base_url, {5s, 10s});
    }

    static Identity identity(const std::string& base_url,
                             std::optional<std::string> status = std::nullopt,
                             std::string token = "token-1") {
        return {base_url, std::move(token), "agent-1", "tenant-1", std::move(status)};
    }

    static std::unique_ptr<Channel>
    start(const Identity& identity, const std::shared_ptr<TestSink>& sink, Settings settings) {
        return connect(identity, service(identity.base_url), TestSink::deliver_to(sink), settings);
    }

    // The next item, which must be Event::Connected; its command handle.
    static Commands connected(TestSink& sink) {
        const auto event = sink.take();
        EXPECT_TRUE(holds<Event::Connected>(event));
        return holds<Event::Connected>(event) ? std::get<Event::Connected>(event->value).commands
                                              : Commands{};
    }

    static inline test::TempDir* dir_ = nullptr;
    static inline test::TestCa* ca_ = nullptr;
};

} // namespace bv::realtime
