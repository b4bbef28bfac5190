/*
 * Gives tests a polling wait, string repetition, a uniquely named temporary directory that is
 * removed with its contents, and a certificate authority built with the openssl command line.
 * process_test_ca makes that authority once per process inside a static TempDir and trusts it by
 * pointing SSL_CERT_FILE at the system roots plus the test CA.
 */
#include "support/support.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

namespace bv::test {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is checked before the clock, so one that already holds returns true even with
    // a zero deadline; otherwise it is polled every 2 ms.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

TempDir::TempDir() {
    std::random_device rd;
    // Retries with fresh random numbers until create_directory makes a new directory rather than
    // finding an existing one.
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("bv-test-" + std::to_string(rd()) + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

namespace {
void run(const std::string& command) {
    // Output is discarded; any nonzero exit status throws and names the command.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}
} // namespace

TestCa make_test_ca(const std::filesystem::path& dir) {
    TestCa ca{dir, dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    const auto d = dir.string();
    // Self-signed, valid for two days and marked as a CA, so it can sign the server certificate.
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Brambleview-Test-CA"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
        " -keyout " +
        d + "/ca.key -out " + d + "/ca.pem");
    run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + d +
        "/server.key -out " + d + "/server.csr");
    {
        std::ofstream ext(dir / "server.ext");
        ext << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
               "basicConstraints=CA:FALSE\n"
               "keyUsage=digitalSignature,keyEncipherment\n"
               "extendedKeyUsage=serverAuth\n";
    }
    run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
        "/ca.key -CAcreateserial -days 2 -extfile " + d + "/server.ext -out " + d + "/server.pem");
    return ca;
}

const TestCa& process_test_ca() {
    // The directory is declared first, so it exists before the authority is written into it and is
    // destroyed after it.
    static TempDir dir;
    static const TestCa ca = [] {
        auto made = make_test_ca(dir.path());
        trust_test_ca(made);
        return made;
    }();
    return ca;
}

void trust_test_ca(const TestCa& ca) {
    const auto bundle = ca.dir / "bundle.pem";
    std::ofstream out(bundle, std::ios::binary);
    for (const auto& path :
         {std::filesystem::path("/etc/ssl/certs/ca-certificates.crt"), ca.ca_cert}) {
        std::ifstream in(path, std::ios::binary);
        // The newline keeps the end of one PEM file from running into the next certificate's
        // header.
        out << in.rdbuf() << "\n";
    }
    out.close();
    ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
}

} // namespace bv::test
