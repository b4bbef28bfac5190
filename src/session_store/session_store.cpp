#include "session_store/session_store.hpp"

#include "session_store/keychain_thread.hpp"
#include "session_store/secret_text.hpp"

#include <cstdio>

namespace bv::session_store {

namespace {

// The keychain's error text on one line, whatever line breaks it holds.
std::string one_line(std::string text) {
    for (auto& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::expected<void, std::string> without_value(std::expected<std::string, std::string> outcome) {
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return {};
}

} // namespace

std::expected<std::string, std::string> Entry::read() const {
    return detail::run_job(detail::JobKind::Read);
}

std::expected<void, std::string> Entry::write(std::string_view secret) const {
    return without_value(detail::run_job(detail::JobKind::Write, secret));
}

std::expected<void, std::string> Entry::remove() const {
    return without_value(detail::run_job(detail::JobKind::Remove));
}

std::optional<Entry> entry() {
    if (!detail::keychain_usable()) return std::nullopt;
    return Entry();
}

std::optional<std::string> load() {
    const auto item = entry();
    if (!item) return std::nullopt;
    auto secret = item->read();
    if (!secret) return std::nullopt;
    return detail::token_from_secret(std::move(*secret));
}

void store(std::string_view token) {
    const auto item = entry();
    if (!item) return;
    if (const auto written = item->write(token); !written) {
        const auto line =
            "[brambleview] could not store the session: " + one_line(written.error()) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

void clear() {
    if (const auto item = entry()) (void)item->remove();
}

} // namespace bv::session_store
