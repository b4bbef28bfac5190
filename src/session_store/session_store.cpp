/*
 * Turns the keychain thread's jobs into the store's public calls. Entry's methods pass the
 * keychain's error text through unchanged. The *_within functions first check through entry() that
 * a keychain is usable, then run one job and map JobError to Failure. clear_within also asks the
 * Secret Service that no locked item survives. load, store and clear run these with
 * default_deadline and drop the outcome.
 */
#include "session_store/session_store.hpp"

#include "session_store/keychain_thread.hpp"
#include "session_store/secret_service.hpp"
#include "session_store/secret_text.hpp"

#include <cstdio>

namespace bv::session_store {

namespace {

using detail::JobError;
using detail::JobKind;

// The keychain's error text on one line, whatever line breaks it holds.
std::string one_line(std::string text) {
    for (auto& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::expected<void, std::string> without_value(std::expected<std::string, JobError> outcome) {
    if (!outcome) return std::unexpected(std::move(outcome.error().text));
    return {};
}

std::expected<std::string, std::string> with_text(std::expected<std::string, JobError> outcome) {
    if (!outcome) return std::unexpected(std::move(outcome.error().text));
    return std::move(*outcome);
}

// NotFound maps to Refused like any error other than a timeout; clear_within checks for NotFound
// before calling this.
Failure failure_of(const JobError& error) {
    return error.kind == JobError::Kind::TimedOut ? Failure::TimedOut : Failure::Refused;
}

} // namespace

std::expected<std::string, std::string> Entry::read(std::chrono::milliseconds deadline) const {
    return with_text(detail::run_job(JobKind::Read, deadline));
}

std::expected<void, std::string> Entry::write(std::string_view secret,
                                              std::chrono::milliseconds deadline) const {
    return without_value(detail::run_job(JobKind::Write, deadline, secret));
}

std::expected<void, std::string> Entry::remove(std::chrono::milliseconds deadline) const {
    return without_value(detail::run_job(JobKind::Remove, deadline));
}

std::optional<Entry> entry() {
    if (!detail::keychain_usable()) return std::nullopt;
    return Entry();
}

std::expected<std::optional<std::string>, Failure> load_within(std::chrono::milliseconds deadline) {
    // No keychain at all reads as no token rather than a failure, unlike store_within and
    // clear_within.
    if (!entry()) return std::nullopt;
    auto secret = detail::run_job(JobKind::Read, deadline);
    if (!secret) {
        // Only a timeout fails; NotFound or any refusal reads as no stored token.
        if (secret.error().kind == JobError::Kind::TimedOut)
            return std::unexpected(Failure::TimedOut);
        return std::nullopt;
    }
    // A secret that is not UTF-8 or is blank gives none, the same as a missing item.
    return detail::token_from_secret(std::move(*secret));
}

std::expected<void, Failure> store_within(std::string_view token,
                                          std::chrono::milliseconds deadline) {
    if (!entry()) return std::unexpected(Failure::Unusable);
    auto written = detail::run_job(JobKind::Write, deadline, token);
    if (written) return {};
    const auto line =
        "[brambleview] could not store the session: " + one_line(written.error().text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return std::unexpected(failure_of(written.error()));
}

std::expected<void, Failure> clear_within(std::chrono::milliseconds deadline) {
    // The clock starts before the usability check, so that check's bus query and the removal both
    // count against the one deadline.
    const auto start = std::chrono::steady_clock::now();
    if (!entry()) return std::unexpected(Failure::Unusable);
    const auto removed = detail::run_job(JobKind::Remove, deadline);
    // A NotFound removal counts as success and still goes on to the search, since a locked
    // collection may hide the item.
    if (!removed && removed.error().kind != JobError::Kind::NotFound)
        return std::unexpected(failure_of(removed.error()));
    // A locked collection lets the deletion "succeed" and keeps the item; the service's own
    // search, in what is left of the deadline, tells. Where it cannot be asked, the keychain's
    // word stands.
    const auto left = deadline - std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start);
    // Only a definite yes fails. None keeps the success, whether from no answer or from a spent
    // deadline: a 10000 ms deadline with 10200 ms used leaves -200, and the search is skipped.
    if (detail::secret_service_holds_item(left) == true) return std::unexpected(Failure::Refused);
    return {};
}

std::optional<std::string> load() {
    // A timeout also becomes none here, so callers cannot tell it from a missing token.
    return load_within(default_deadline).value_or(std::nullopt);
}

void store(std::string_view token) {
    (void)store_within(token, default_deadline);
}

void clear() {
    (void)clear_within(default_deadline);
}

} // namespace bv::session_store
