/*
 * Derived accessors on the service's records: display names taken from the first non-blank
 * candidate field, an attachment's openable link, tests of who sent a message, and the position of
 * a message found by id.
 */
#include "api/records.hpp"

#include "text/ascii.hpp"
#include "text/trim.hpp"

#include <algorithm>
#include <initializer_list>

namespace bv::api {

namespace {

// The first candidate that is present (not null) and not blank, trimmed.
std::optional<std::string> first_non_blank(std::initializer_list<const Text*> candidates) {
    // Candidates are tried in the order given, so order sets priority; a null pointer stands for
    // an absent field and is skipped.
    for (const Text* c : candidates) {
        if (!c) continue;
        if (auto t = text::non_blank(*c)) return t;
    }
    return std::nullopt;
}

const Text* present(const OptText& text) {
    return text ? &*text : nullptr;
}

} // namespace

std::optional<std::string> Visitor::name() const {
    // A display name wins over a user name, which wins over an email.
    return first_non_blank({present(display_name), present(user_name), present(user_email)});
}

std::optional<std::string> Attachment::link() const {
    // Only an HTTPS link may be opened or downloaded; the scheme is matched as written.
    for (const Text* c : {download_url.get(), url.get()}) {
        if (!c) continue;
        auto t = text::trim(*c);
        if (t.starts_with("https://")) return std::string(t);
    }
    return std::nullopt;
}

std::string Attachment::name() const {
    // "file" when both names are absent or blank.
    return first_non_blank({original_name.get(), filename.get()}).value_or("file");
}

bool Message::is_assistant() const {
    // The sender id must match exactly, while the type matches in any ASCII case; is_team counts
    // assistants too.
    return sender_id == "draftsmith" || text::equals_ascii_ignoring_case(sender_type, "AI");
}

bool Message::is_team() const {
    return text::equals_ascii_ignoring_case(sender_type, "AGENT") || is_assistant();
}

std::optional<std::string> Person::label() const {
    return first_non_blank({present(name), present(email)});
}

std::optional<std::size_t> find_message(const std::vector<Message>& messages, std::string_view id) {
    auto it = std::find_if(messages.begin(), messages.end(),
                           [&](const Message& m) { return m.id == id; });
    if (it == messages.end()) return std::nullopt;
    // The index of the first message with that id, so among duplicate ids the earliest wins.
    return static_cast<std::size_t>(it - messages.begin());
}

} // namespace bv::api
