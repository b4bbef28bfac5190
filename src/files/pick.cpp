#include "files/pick.hpp"

#include "text/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

namespace bv::files {
namespace {

using i18n::Key;
using Result = std::expected<Outgoing, Key>;
using Bytes = std::vector<std::uint8_t>;

// The service accepts these types only; the MIME type goes out as the part's Content-Type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> mime_types{{
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"pdf", "application/pdf"},
    {"txt", "text/plain"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"zip", "application/zip"},
}};

// The MIME type for a file name, by its extension: the text after the last ".", where a name
// whose only "." leads it (".zip") has none.
std::optional<std::string_view> mime_for(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [known, mime] : mime_types)
        if (extension == known) return mime;
    return std::nullopt;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The whole file, but never more than `max_file_size` + 1 bytes: a file that grew past the limit
// after its size was checked costs no more memory than one that did not.
std::expected<Bytes, Key> read_capped(const std::string& path, std::uint64_t expected_size) {
    // Non-blocking, so that a pipe put in the file's place cannot hold the open.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::unexpected(Key::FileUnreadable);
    constexpr std::size_t cap = max_file_size + 1;
    Bytes bytes(static_cast<std::size_t>(std::min<std::uint64_t>(expected_size + 1, cap)));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() == cap) break;
            bytes.resize(std::min(cap, bytes.size() * 2));
        }
        const ::ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(Key::FileUnreadable);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > max_file_size) return std::unexpected(Key::FileTooLarge);
    bytes.resize(got);
    if (bytes.capacity() - got > 4096) // the file shrank a lot since its size was checked
        bytes.shrink_to_fit();
    return bytes;
}

Result read_one(const std::string& path, const std::function<void(const std::string&)>& between) {
    std::string name = std::filesystem::path(path).filename().native();
    if (name.empty() || !text::valid_utf8(name)) return std::unexpected(Key::FileTypeRejected);
    const auto mime = mime_for(name);
    if (!mime) return std::unexpected(Key::FileTypeRejected);

    // The system would cut the path at a NUL byte and read another file than the one named.
    if (path.find('\0') != std::string::npos) return std::unexpected(Key::FileUnreadable);
    struct stat info {}; // follows symbolic links
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::unexpected(Key::FileUnreadable);
    if (static_cast<std::uint64_t>(info.st_size) > max_file_size)
        return std::unexpected(Key::FileTooLarge);

    if (between) between(path);
    auto bytes = read_capped(path, static_cast<std::uint64_t>(info.st_size));
    if (!bytes) return std::unexpected(bytes.error());
    return Outgoing{.name = std::move(name),
                    .mime = std::string(*mime),
                    .bytes = std::make_shared<const Bytes>(std::move(*bytes))};
}

} // namespace

std::vector<std::expected<Outgoing, i18n::Key>> read_picked(const std::vector<std::string>& paths) {
    return read_picked(paths, {});
}

std::vector<std::expected<Outgoing, i18n::Key>>
read_picked(const std::vector<std::string>& paths,
            const std::function<void(const std::string& path)>& between) {
    std::vector<Result> results;
    const std::size_t count = std::min(paths.size(), max_picked);
    results.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            results.push_back(read_one(paths[i], between));
        } catch (const std::bad_alloc&) {
            results.push_back(std::unexpected(Key::FileUnreadable));
        }
    }
    return results;
}

} // namespace bv::files
