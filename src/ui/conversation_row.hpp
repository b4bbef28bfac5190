#pragma once
// One row of the conversation list. Agents keep hundreds of conversations in the list and it is
// rebuilt on every message, so each row is a lazy element: it is built only when what it shows
// changed. Everything a row shows is in `ConversationRow`, already bounded and formatted, and the
// row is built from that alone, so the digest over it cannot miss a change.

#include "i18n/i18n.hpp"
#include "toolkit/element.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace bv::api {
struct ConversationSummary;
}

namespace bv::ui {

struct ConversationRow {
    Lang lang = Lang::English;
    std::string id{};
    std::optional<std::string> name{}; // none: "Visitor" in the row's language
    bool online = false;
    std::string time{};    // the last message's, else the conversation's last change
    std::string preview{}; // the last message on one line
    std::string site{};    // the visitor's site
    std::uint32_t unread = 0;
    bool selected = false;

    // The row of a summary, with times shown against `now`.
    static ConversationRow of(Lang lang, const api::ConversationSummary& summary, bool selected,
                              std::chrono::system_clock::time_point now);
    static ConversationRow of(Lang lang, const api::ConversationSummary& summary, bool selected) {
        return of(lang, summary, selected, std::chrono::system_clock::now());
    }
    std::uint64_t digest() const;
    friend bool operator==(const ConversationRow&, const ConversationRow&) = default;
};

// The row itself: a button that opens the conversation, keyed by its id.
toolkit::Element conversation_row(const ConversationRow& row);

// The same, built only when needed.
toolkit::Element lazy_conversation_row(ConversationRow row);

} // namespace bv::ui
