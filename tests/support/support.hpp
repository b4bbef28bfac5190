#pragma once
// Helpers shared by the test executables.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace bv::test {

// Polls `done` until it holds or the deadline passes; returns whether it held. Never sleeps
// longer than a few milliseconds at a time.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds deadline = std::chrono::seconds(30));

// `piece` written `times` times in a row.
std::string repeat(std::string_view piece, std::size_t times);

// A fresh directory under the system's temporary directory, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A certificate authority made at test time, and a server certificate it signed for
// "localhost" and 127.0.0.1. Files are PEM.
struct TestCa {
    std::filesystem::path dir;
    std::filesystem::path ca_cert;     // the CA's certificate: trust it via SSL_CERT_FILE
    std::filesystem::path server_cert; // the server's certificate chain
    std::filesystem::path server_key;  // the server's private key
};

// Creates a CA and server certificate in `dir` with the openssl command; throws on failure.
TestCa make_test_ca(const std::filesystem::path& dir);

// The test CA of this process: made on first use in a temporary directory and trusted from then on
// (trust_test_ca). Servers of one test process share it.
const TestCa& process_test_ca();

// Sets SSL_CERT_FILE to a bundle of the system store plus `ca` (written next to it), so that
// both public services and the test CA are trusted by the process.
void trust_test_ca(const TestCa& ca);

} // namespace bv::test
