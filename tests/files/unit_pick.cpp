// The picked-file reader over real files in a temporary folder.

#include "files/pick.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>

namespace bv::files {
namespace {

namespace fs = std::filesystem;
using i18n::Key;

// Binary mode writes the bytes unchanged, so each expected size equals the length of its content
// string.
void write(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A file of `size` zero bytes that takes no disk space.
void sparse(const fs::path& path, std::uintmax_t size) {
    // The file must exist before resize_file can extend it, and the added length reads as zeros.
    write(path, "");
    fs::resize_file(path, size);
}

// What a read should give: the file's name, MIME type and size, or the reason it is refused.
using Want = std::variant<Key, std::tuple<std::string, std::string, std::size_t>>;

// want holds either the refusal key or the expected name, MIME type and byte count. gtest
// evaluates a streamed message only when its assertion fails, so got->name is reached only when
// got holds a value, and got.error() only when it holds none.
void expect_result(const std::expected<Outgoing, Key>& got, const Want& want,
                   const std::string& name) {
    if (const Key* key = std::get_if<Key>(&want)) {
        ASSERT_FALSE(got.has_value()) << name << ": read as " << got->name;
        EXPECT_EQ(got.error(), *key) << name;
        return;
    }
    const auto& [file_name, mime, size] = std::get<1>(want);
    ASSERT_TRUE(got.has_value()) << name << ": refused with " << static_cast<int>(got.error());
    EXPECT_EQ(got->name, file_name) << name;
    EXPECT_EQ(got->mime, mime) << name;
    // bytes is checked before its size is read, so an accepted result with no buffer fails instead
    // of crashing.
    ASSERT_TRUE(got->bytes) << name;
    EXPECT_EQ(got->bytes->size(), size) << name;
}

// Each file tests one rule. Extensions match without regard to case and only the last dot counts,
// and a symlink is followed while its type comes from the link's name. Names that are all
// extension, have none, end in a dot or are not valid UTF-8 are refused by type. Exactly
// max_file_size is accepted and one byte more is refused, while directories, pipes and missing or
// dangling targets are unreadable.
TEST(ReadPicked, ChecksNameTypeKindAndSizeOfEachFile) {
    test::TempDir dir;
    const fs::path d = dir.path();
    write(d / "Report.PDF", "%PDF-1.4 tiny");
    write(d / "photo.JpEg", "jpeg?");
    write(d / "notes.v2.txt", "two dots");
    write(d / "empty.txt", "");
    write(d / ".zip", "PK");
    write(d / "noext", "x");
    write(d / "trailing.", "x");
    write(d / "archive.tar.gz", "x");
    write(d / "picture.svg", "<svg/>");
    write(d / "caf\xE9.txt", "latin-1 name");
    write(d / "caf\xC3\xA9.txt", "utf-8 name");
    write(d / "\xC0\xAE.txt", "overlong dot");
    write(d / "target.bin", "linked content");
    fs::create_symlink(d / "target.bin", d / "link.png");
    fs::create_symlink(d / "missing.bin", d / "dangling.png");
    fs::create_directory(d / "x.pdf");
    // Opening a FIFO for reading with no writer blocks, so this case also shows the reader does
    // not hang on one.
    ASSERT_EQ(::mkfifo((d / "pipe.txt").c_str(), 0600), 0);
    // Sparse files test the size limit at its edge without taking that much disk.
    sparse(d / "exact.zip", max_file_size);
    sparse(d / "over.zip", max_file_size + 1);

    struct Case {
        std::string path;
        Want want;
    };
    using T = std::tuple<std::string, std::string, std::size_t>;
    // Expected sizes are content lengths: "%PDF-1.4 tiny" is 13 bytes and "linked content" is 14.
    const Case cases[] = {
        {"Report.PDF", T{"Report.PDF", "application/pdf", 13}},
        {"photo.JpEg", T{"photo.JpEg", "image/jpeg", 5}},
        {"notes.v2.txt", T{"notes.v2.txt", "text/plain", 8}},
        {"empty.txt", T{"empty.txt", "text/plain", 0}},
        {"caf\xC3\xA9.txt", T{"caf\xC3\xA9.txt", "text/plain", 10}},
        {"link.png", T{"link.png", "image/png", 14}},
        {"exact.zip", T{"exact.zip", "application/zip", max_file_size}},
        {".zip", Key::FileTypeRejected},
        {"noext", Key::FileTypeRejected},
        {"trailing.", Key::FileTypeRejected},
        {"archive.tar.gz", Key::FileTypeRejected},
        {"picture.svg", Key::FileTypeRejected},
        {"caf\xE9.txt", Key::FileTypeRejected},
        {"\xC0\xAE.txt", Key::FileTypeRejected},
        {"x.pdf/", Key::FileTypeRejected}, // no last component
        {"over.zip", Key::FileTooLarge},
        {"x.pdf", Key::FileUnreadable},
        {"pipe.txt", Key::FileUnreadable},
        {"dangling.png", Key::FileUnreadable},
        {"absent.txt", Key::FileUnreadable},
        {std::string("target.bin\0.txt", 15), Key::FileUnreadable}, // not the file it names
    };
    for (const auto& c : cases) {
        // reached records each path handed to the callback, so a refused file must leave it empty.
        std::vector<std::string> reached;
        const auto results = read_picked({(d / c.path).string()},
                                         [&](const std::string& path) { reached.push_back(path); });
        ASSERT_EQ(results.size(), 1u) << c.path;
        expect_result(results[0], c.want, c.path);
        // Only a file that passed every check is read.
        EXPECT_EQ(reached.size(), std::holds_alternative<Key>(c.want) ? 0u : 1u) << c.path;
    }
}

// Each file's content is its own extension, so the expected size is the extension's length and the
// bytes read can be compared with it.
TEST(ReadPicked, EveryExtensionOfTheTableGetsItsType) {
    const std::pair<std::string, std::string> table[] = {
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
    };
    test::TempDir dir;
    for (const auto& [extension, mime] : table) {
        const fs::path path = dir.path() / ("file." + extension);
        write(path, extension);
        const auto results = read_picked({path.string()});
        ASSERT_EQ(results.size(), 1u) << extension;
        expect_result(results[0], std::tuple{"file." + extension, mime, extension.size()},
                      extension);
        // This is checked again before dereferencing bytes, because a failure inside expect_result
        // does not end this test.
        ASSERT_TRUE(results[0]) << extension;
        EXPECT_EQ(std::string(results[0]->bytes->begin(), results[0]->bytes->end()), extension);
    }
}

// Seven files of 1 to 7 bytes are passed. Only the first six give results, in input order, and the
// seventh never reaches the callback.
TEST(ReadPicked, ReadsOnlyTheFirstSixInOrder) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 1; i <= 7; ++i) {
        paths.push_back((dir.path() / ("f" + std::to_string(i) + ".txt")).string());
        write(paths.back(), std::string(static_cast<std::size_t>(i), 'a'));
    }
    std::vector<std::string> reached;
    const auto results =
        read_picked(paths, [&](const std::string& path) { reached.push_back(path); });
    ASSERT_EQ(results.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string name = "f" + std::to_string(i + 1) + ".txt";
        expect_result(results[i], std::tuple{name, std::string("text/plain"), i + 1}, name);
    }
    EXPECT_EQ(reached, std::vector<std::string>(paths.begin(), paths.begin() + 6));
}

// The callback runs after the size check and before the read, so change alters the file in that
// gap. Growth past the limit is still refused, and growth within it or shrinking gives the size at
// read time. A removed file or a pipe in its place is unreadable.
TEST(ReadPicked, TakesTheFileAsItIsWhenItChangesAfterTheSizeCheck) {
    test::TempDir dir;
    const fs::path file = dir.path() / "moving.pdf";
    struct Case {
        std::string name;
        std::uintmax_t size_at_check;
        std::function<void()> change;
        Want want;
    };
    const Case cases[] = {
        {"grows past the limit by one byte", max_file_size,
         [&] { fs::resize_file(file, max_file_size + 1); }, Key::FileTooLarge},
        {"grows to 1 GiB", 100, [&] { fs::resize_file(file, 1ull << 30); }, Key::FileTooLarge},
        {"grows within the limit", 100, [&] { fs::resize_file(file, 5000); },
         std::tuple{std::string("moving.pdf"), std::string("application/pdf"), 5000}},
        {"shrinks", 100, [&] { fs::resize_file(file, 3); },
         std::tuple{std::string("moving.pdf"), std::string("application/pdf"), 3}},
        {"is removed", 100, [&] { fs::remove(file); }, Key::FileUnreadable},
        {"becomes a pipe", 100,
         [&] {
             fs::remove(file);
             ::mkfifo(file.c_str(), 0600);
         },
         Key::FileUnreadable},
    };
    for (const auto& c : cases) {
        // This removes whatever the previous case left, including a pipe, before making a fresh
        // sparse file of the size the check will see.
        fs::remove(file);
        sparse(file, c.size_at_check);
        // On Linux ru_maxrss is the peak resident size in KiB, so the 64 * 1024 bound is 64 MiB,
        // far below the 1 GiB the file can grow to.
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const auto results = read_picked({file.string()}, [&](const std::string&) { c.change(); });
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        ASSERT_EQ(results.size(), 1u) << c.name;
        expect_result(results[0], c.want, c.name);
        // Never more than the limit and a byte is read, however far the file grew.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << c.name << " (KiB)";
    }
}

TEST(ReadPicked, AFileWithoutReadPermissionIsUnreadable) {
    // Root bypasses permission bits, so the open would succeed and the case would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, where file permissions do not bind";
    test::TempDir dir;
    const fs::path file = dir.path() / "secret.txt";
    write(file, "hidden");
    fs::permissions(file, fs::perms::none);
    const auto results = read_picked({file.string()});
    ASSERT_EQ(results.size(), 1u);
    expect_result(results[0], Key::FileUnreadable, "no permission");
}

} // namespace
} // namespace bv::files
