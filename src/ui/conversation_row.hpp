#pragma once
// One row of the conversation list. Agents keep hundreds of conversations in the list and it is
// rebuilt on every message, so each row is a lazy element: it is built only when what it shows
// changed. Everything a row shows is in `ConversationRow`, and the row is built from that alone,
// so the digest over it cannot miss a change.

#include "i18n/i18n.hpp"
#include "toolkit/element.hpp"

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
    std::uint32_t unread = 0;
    bool selected = false;

    static ConversationRow of(Lang lang, const api::ConversationSummary& summary, bool selected);
    std::uint64_t digest() const;
    friend bool operator==(const ConversationRow&, const ConversationRow&) = default;
};

// The row itself: a button that opens the conversation, keyed by its id.
toolkit::Element conversation_row(const ConversationRow& row);

// The same, built only when needed.
toolkit::Element lazy_conversation_row(ConversationRow row);

} // namespace bv::ui
