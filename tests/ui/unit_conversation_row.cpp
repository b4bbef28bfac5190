// A conversation row is rebuilt only when its digest changes, so the digest must change with
// everything the row shows, and the lazy row must show what the plain one does.

#include "api/records.hpp"
#include "core/message.hpp"
#include "ui/conversation_row.hpp"

#include "tree.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace bv::ui {
namespace {

// The baseline every case below changes one field of; time, preview and site stay unset here, so
// setting any of them must move the digest.
ConversationRow sample() {
    return {.lang = Lang::English,
            .id = "c1",
            .name = "Ada",
            .online = true,
            .unread = 3,
            .selected = false};
}

TEST(ConversationRow, TheDigestChangesWithEverythingTheRowShows) {
    struct Case {
        const char* name;
        std::function<void(ConversationRow&)> change;
    };
    // Each case changes one shown thing from the sample. "no name" and "empty name" both differ
    // from "Ada", and "no unread" sets 0 instead of 3, so an absent or zero value must still hash
    // apart from a present one.
    const Case cases[] = {
        {"language", [](ConversationRow& r) { r.lang = Lang::Turkish; }},
        {"id", [](ConversationRow& r) { r.id = "c2"; }},
        {"name", [](ConversationRow& r) { r.name = "Adam"; }},
        {"no name", [](ConversationRow& r) { r.name.reset(); }},
        {"empty name", [](ConversationRow& r) { r.name = ""; }},
        {"presence", [](ConversationRow& r) { r.online = false; }},
        {"time", [](ConversationRow& r) { r.time = "10:01"; }},
        {"preview", [](ConversationRow& r) { r.preview = "Hi"; }},
        {"site", [](ConversationRow& r) { r.site = "shop.example.com"; }},
        {"unread", [](ConversationRow& r) { r.unread = 4; }},
        {"no unread", [](ConversationRow& r) { r.unread = 0; }},
        {"selection", [](ConversationRow& r) { r.selected = true; }},
    };
    const std::uint64_t base = sample().digest();
    // Two separately built samples must agree, so the digest depends on the fields alone.
    EXPECT_EQ(sample().digest(), base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversationRow changed = sample();
        c.change(changed);
        EXPECT_NE(changed.digest(), base);
    }
    // Texts are told apart by their lengths, not just their bytes.
    ConversationRow a = sample(), b = sample();
    // Joined, both rows read "c1Ada" (3+2 bytes against 2+3), so only the lengths keep the two
    // digests apart.
    a.id = "c1A";
    a.name = "da";
    b.id = "c1";
    b.name = "Ada";
    EXPECT_NE(a.digest(), b.digest());
}

TEST(ConversationRow, TakesWhatItShowsFromTheSummary) {
    api::ConversationSummary summary;
    summary.id = "c9";
    summary.unread_count = 7;
    // With no visitor the row gets no name and stays offline; only id, unread count and the
    // selection flag come through.
    EXPECT_EQ(ConversationRow::of(Lang::German, summary, true),
              (ConversationRow{.lang = Lang::German, .id = "c9", .unread = 7, .selected = true}));
    summary.visitor = api::Visitor{};
    // The surrounding spaces are trimmed before the name is wrapped in U+2068 … U+2069.
    summary.visitor->display_name = "  Lin ";
    summary.visitor->is_online = true;
    const auto row = ConversationRow::of(Lang::English, summary, false);
    EXPECT_EQ(row.name, "\u2068Lin\u2069");
    EXPECT_TRUE(row.online);
}

TEST(ConversationRow, TheLazyRowShowsThePlainRowAndKeepsItsKey) {
    // The second row has no name, no unread count and no selection, so the lazy path is checked on
    // an almost empty row too.
    for (const auto& row : {sample(), ConversationRow{.lang = Lang::German, .id = "c2"}}) {
        SCOPED_TRACE(row.id);
        const toolkit::Element lazy = lazy_conversation_row(row);
        EXPECT_EQ(lazy.key, row.id);
        ASSERT_TRUE(std::holds_alternative<toolkit::Lazy>(lazy.node));
        // The lazy node carries the row's own digest, which is what lets an unchanged row skip its
        // rebuild.
        EXPECT_EQ(std::get<toolkit::Lazy>(lazy.node).digest, row.digest());
        const toolkit::Element built = toolkit::expand(lazy);
        EXPECT_EQ(built.key, row.id);
        EXPECT_EQ(test::texts(built), test::texts(conversation_row(row)));
        const auto& button = test::as<toolkit::Button>(built);
        EXPECT_EQ(button.on_press, toolkit::Payload(Message{Message::OpenConversation{row.id}}));
    }
    EXPECT_EQ(test::texts(conversation_row(sample())),
              (std::vector<std::string>{"Ada", "", "3", "", ""}));
    // With no unread count that text is left out, giving four texts instead of five, and a missing
    // name falls back to the language's word for a visitor.
    EXPECT_EQ(test::texts(conversation_row({.lang = Lang::German, .id = "c2"})),
              (std::vector<std::string>{"Besucher", "", "", ""}));
}

} // namespace
} // namespace bv::ui
