// Names, file names and sites from outside, as the views put them into the element tree: each one a
// direction run of its own (U+2068 ... U+2069, with what it left open closed inside), so that a
// right-to-left override in a file name cannot move the size label beside it, and the texts
// around it come out as they do for a plain name.

#include "core/message.hpp"
#include "core/state.hpp"
#include "ui/chat.hpp"
#include "ui/conversation_row.hpp"
#include "ui/side_panel.hpp"
#include "ui/sidebar.hpp"

#include "inbox.hpp"
#include "tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bv::ui {
namespace {

using toolkit::Element;

const std::string fsi = "\u2068", pdi = "\u2069", pdf = "\u202C";

// Every text of the tree as it is put into the element, nothing taken away.
std::vector<toolkit::Text> raw_texts(const Element& root) {
    std::vector<toolkit::Text> out;
    test::walk(root, [&](const Element& e) {
        if (const auto* t = std::get_if<toolkit::Text>(&e.node)) out.push_back(*t);
    });
    return out;
}

std::vector<std::string> contents(const Element& root) {
    std::vector<std::string> out;
    for (const auto& t : raw_texts(root))
        out.push_back(t.content);
    return out;
}

struct IsolateCase {
    const char* name;
    std::string text;    // as the service or the file system gives it
    std::string shown;   // what the element holds
    std::string preview; // the same, as the one-line preview of a message
    std::string file;    // the same, as a file's name: without embeddings, overrides, isolates
};

std::vector<IsolateCase> isolate_cases() {
    const std::string long_name = "\u202E" + std::string(300, 'a');
    std::vector<IsolateCase> out = {
        {"plain", "Ada", fsi + "Ada" + pdi, {}, {}},
        {"an override",
         "\u202Egnp.exe",
         fsi + "\u202Egnp.exe" + pdf + pdi,
         {},
         fsi + "gnp.exe" + pdi},
        {"a left-to-right override",
         "\u202Dexe.png",
         fsi + "\u202Dexe.png" + pdf + pdi,
         {},
         fsi + "exe.png" + pdi},
        {"open isolates",
         "\u2066a\u2067b",
         fsi + "\u2066a\u2067b" + pdi + pdi + pdi,
         {},
         fsi + "ab" + pdi},
        {"an open embedding", "\u202Bx", fsi + "\u202Bx" + pdf + pdi, {}, fsi + "x" + pdi},
        {"a right-to-left mark", "\u200Fgnp.exe", fsi + "\u200Fgnp.exe" + pdi, {}, {}},
        {"right-to-left letters", "\u05E9\u05E8\u05D4", fsi + "\u05E9\u05E8\u05D4" + pdi, {}, {}},
        {"an end of isolate of its own", "a\u2069b", fsi + "ab" + pdi, {}, {}},
        {"a line break", "a\n\u202Eb", fsi + "a" + pdi + "\n" + fsi + "\u202Eb" + pdf + pdi,
         fsi + "a \u202Eb" + pdf + pdi, fsi + "a" + pdi + "\n" + fsi + "b" + pdi},
        // Cut to its length first: the closers come after the cut and the "…".
        {"cut to a line", long_name, fsi + "\u202E" + std::string(198, 'a') + "\u2026" + pdf + pdi,
         fsi + "\u202E" + std::string(138, 'a') + "\u2026" + pdf + pdi,
         fsi + std::string(199, 'a') + "\u2026" + pdi},
        {"only direction controls",
         "\u202E\u2066",
         fsi + "\u202E\u2066" + pdi + pdf + pdi,
         {},
         fsi + "file" + pdi},
    };
    for (auto& c : out) {
        if (c.preview.empty()) c.preview = c.shown;
        if (c.file.empty()) c.file = c.shown;
    }
    return out;
}

TEST(IsolatedTexts, TheConversationRow) {
    const auto now = std::chrono::system_clock::now();
    const auto row_of = [&](const std::string& text) {
        return conversation_row(ConversationRow::of(
            Lang::English, test::summary("c9", text, true, 2, text, 5, text), false, now));
    };
    const auto plain = contents(row_of("Ada"));
    ASSERT_EQ(plain.size(), 5u); // name, time, unread count, preview, site
    for (const auto& c : isolate_cases()) {
        SCOPED_TRACE(c.name);
        const auto shown = contents(row_of(c.text));
        ASSERT_EQ(shown.size(), plain.size());
        EXPECT_EQ(shown[0], c.shown) << "name";
        EXPECT_EQ(shown[1], plain[1]) << "time";
        EXPECT_EQ(shown[2], "2") << "unread count";
        EXPECT_EQ(shown[3], c.preview) << "last message";
        EXPECT_EQ(shown[4], c.shown) << "site";
    }
}

TEST(IsolatedTexts, TheAttachmentChipKeepsItsSizeOutsideTheName) {
    const std::string size = " \u00B7 2 KB";
    for (const auto& c : isolate_cases()) {
        SCOPED_TRACE(c.name);
        const auto texts = raw_texts(attachment(test::attachment("a9", c.text, 2048), {}));
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].content, c.file + size);
        EXPECT_EQ(texts[0].kept_end, size.size()) << "the size stays whole when the name is cut";

        // Under a preview, the name alone.
        const auto under =
            raw_texts(attachment(test::attachment("a9", c.text, 2048), test::picture(40, 30)));
        ASSERT_EQ(under.size(), 1u);
        EXPECT_EQ(under[0].content, c.file);
    }
}

TEST(IsolatedTexts, ThePendingFileChip) {
    const std::string end = " \u00B7 2 KB  \u00D7";
    for (const auto& c : isolate_cases()) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        ws.pending_files.push_back(
            files::Outgoing{.name = c.text,
                            .mime = "application/pdf",
                            .bytes = std::make_shared<std::vector<std::uint8_t>>(2048)});
        std::optional<toolkit::Text> chip;
        test::walk(chat(Lang::English, ws), [&](const Element& e) {
            const auto* b = std::get_if<toolkit::Button>(&e.node);
            if (b && b->on_press == toolkit::Payload(Message{Message::RemovePending{0}}))
                chip = std::get<toolkit::Text>(b->child->node);
        });
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->content, c.file + end);
        EXPECT_EQ(chip->kept_end, end.size());
    }
}

TEST(IsolatedTexts, TheThreadHeader) {
    for (const auto& c : isolate_cases()) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        auto& d = *ws.detail;
        d.visitor->display_name = c.text;
        d.visitor->site->name = c.text;
        d.visitor->city = c.text;
        d.assigned_agent->name = c.text;
        const auto shown = contents(chat_header(Lang::English, ws, d));
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[0], c.shown) << "title";
        EXPECT_EQ(shown[1], c.shown + " \u00B7 " + c.shown + ", " + fsi + "United States" + pdi +
                                " \u00B7 Online \u00B7 Assigned to " + c.shown)
            << "meta line";
    }
}

TEST(IsolatedTexts, SendersAndAuthors) {
    for (const auto& c : isolate_cases()) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        ws.session.user.name = c.text;
        EXPECT_EQ(agent_name(ws.session.user), c.shown) << "the agent in the sidebar";

        auto agent = ws.detail->messages.at(3); // from a colleague
        agent.sender = api::MessageSender{.name = c.text};
        const auto head = contents(
            bubble(Bubble::of(Lang::English, ws, agent, std::chrono::system_clock::now())));
        ASSERT_FALSE(head.empty());
        EXPECT_EQ(head[0], c.shown) << "the sender above a bubble";

        (*ws.team_messages)[1].sender = api::Person{.id = "agent-7", .name = c.text, .email = {}};
        ws.detail->internal_notes.at(0).agent = api::Person{.id = "a", .name = c.text, .email = {}};
        for (const auto kind : {PanelKind::TeamChat, PanelKind::Notes}) {
            const auto panel = contents(side_panel(Lang::English, ws, kind));
            EXPECT_NE(std::find(panel.begin(), panel.end(), c.shown), panel.end())
                << (kind == PanelKind::TeamChat ? "team chat" : "notes") << " author";
        }
    }
}

} // namespace
} // namespace bv::ui
