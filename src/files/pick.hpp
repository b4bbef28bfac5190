#pragma once
// Reading the files the agent picked for the next reply. Blocking: run it on a worker thread.

#include "files/outgoing.hpp"
#include "i18n/i18n.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace bv::files {

// At most this many of the picked paths are read; the rest are ignored.
inline constexpr std::size_t max_picked = 6;
// The largest file that can be sent.
inline constexpr std::uint64_t max_file_size = 10ull * 1024 * 1024;

// One result per path read, in the order of the paths: the file ready to send, or why it cannot
// be sent (`Key::FileTypeRejected`, `Key::FileTooLarge`, `Key::FileUnreadable`).
std::vector<std::expected<Outgoing, i18n::Key>> read_picked(const std::vector<std::string>& paths);

// As above; `between` runs for each file after its size was checked and before it is read, with
// the file's path, so that a test can change the file in that gap.
std::vector<std::expected<Outgoing, i18n::Key>>
read_picked(const std::vector<std::string>& paths,
            const std::function<void(const std::string& path)>& between);

} // namespace bv::files
