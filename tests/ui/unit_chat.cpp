// The chat pane as element trees: the header and its actions, the bubbles by sender, the
// attachments, the draft banner, the pending files and the composer.

#include "core/message.hpp"
#include "core/state.hpp"
#include "text/clip.hpp"
#include "ui/chat.hpp"
#include "ui/theme.hpp"

#include "inbox.hpp"
#include "tree.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace bv::ui {
namespace {

using test::has_text;
using toolkit::Element;
using toolkit::Payload;

// Renders the whole chat pane from a fresh busy inbox after `change` has edited it, so no case
// sees another's edits.
Element pane(const std::function<void(Workspace&)>& change, Lang lang = Lang::English) {
    auto ws = test::busy_inbox();
    change(ws);
    return chat(lang, ws);
}

TEST(ChatPane, EmptyStates) {
    // With nothing selected the pane holds only the hint text.
    const auto nothing_open = pane([](Workspace& ws) { ws.selected_id.reset(); });
    EXPECT_EQ(test::texts(nothing_open),
              std::vector<std::string>{"Pick a conversation on the left."});
    // A selection without its detail shows only the loading text, here in Turkish.
    const auto loading = pane([](Workspace& ws) { ws.detail.reset(); }, Lang::Turkish);
    EXPECT_EQ(test::texts(loading), std::vector<std::string>{"Yükleniyor…"});
}

// The title and the meta line of the header.
std::vector<std::string> title_lines(const Element& root) {
    // Takes the header's first two texts as title and meta line; at throws when the header shows
    // fewer than two.
    const auto shown = test::texts(root);
    return {shown.at(0), shown.at(1)};
}

TEST(ChatHeader, TitleAndMetaLine) {
    struct Case {
        const char* name;
        std::function<void(api::ConversationDetail&)> change;
        std::string title, meta;
    };
    // The meta line joins site, place, presence and assignment with a middle dot. A city of blanks
    // is dropped while the country and an empty site name are kept as stored; a blank agent name
    // reads as unassigned and a blank display name falls back to Visitor.
    const Case cases[] = {
        {"everything", [](api::ConversationDetail&) {}, "Grace Hopper",
         "shop.example.com · Arlington, United States · Online · Assigned to Linus"},
        {"no visitor", [](api::ConversationDetail& d) { d.visitor.reset(); }, "Visitor",
         "Offline · Assigned to Linus"},
        {"a blank city, and the country as stored",
         [](api::ConversationDetail& d) {
             d.visitor->city = "  ";
             d.visitor->country = " Chile";
         },
         "Grace Hopper", "shop.example.com ·  Chile · Online · Assigned to Linus"},
        {"no place, no site",
         [](api::ConversationDetail& d) {
             d.visitor->city.reset();
             d.visitor->country = "";
             d.visitor->site.reset();
             d.visitor->is_online = false;
         },
         "Grace Hopper", "Offline · Assigned to Linus"},
        {"an empty site name is kept as stored",
         [](api::ConversationDetail& d) { d.visitor->site->name = ""; }, "Grace Hopper",
         " · Arlington, United States · Online · Assigned to Linus"},
        {"a blank agent name", [](api::ConversationDetail& d) { d.assigned_agent->name = " "; },
         "Grace Hopper", "shop.example.com · Arlington, United States · Online · Unassigned"},
        {"no agent, a visitor without a name",
         [](api::ConversationDetail& d) {
             d.assigned_agent.reset();
             d.visitor->display_name = "  ";
         },
         "Visitor", "shop.example.com · Arlington, United States · Online · Unassigned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        // Each case edits a fresh fixture's detail in place, and the header is built from that
        // workspace and detail.
        c.change(*ws.detail);
        const auto header = chat_header(Lang::English, ws, *ws.detail);
        EXPECT_EQ(title_lines(header), (std::vector<std::string>{c.title, c.meta}));
    }
    // The German label ends in its colon; the name follows after one blank.
    auto ws = test::busy_inbox();
    EXPECT_TRUE(has_text(chat_header(Lang::German, ws, *ws.detail),
                         "shop.example.com · Arlington, United States · Online · "
                         "Zugewiesen: Linus"));
}

TEST(ChatHeader, StatusChipAndActions) {
    struct Case {
        const char* name;
        std::string status;
        bool assigned_to_me;
        bool busy;
        std::string chip;
        std::vector<std::string> actions;
        std::vector<Payload> sends;
    };
    // The payloads the header's action buttons are expected to carry.
    const Payload take = Message{Message::TakeOver{}};
    const auto set = [](ConversationStatus s) { return Payload(Message{Message::SetStatus{s}}); };
    // Take over is offered unless the signed-in agent holds the conversation; active offers hold
    // and close, waiting offers resume and close, closed only reopen. A status other than the
    // three upper-case names, even in lower case, gets the active actions and its raw text in the
    // chip.
    const Case cases[] = {
        {"active",
         "ACTIVE",
         false,
         false,
         "Active",
         {"Take over", "Put on hold", "Close"},
         {take, set(ConversationStatus::Waiting), set(ConversationStatus::Closed)}},
        {"active and mine",
         "ACTIVE",
         true,
         false,
         "Active",
         {"Put on hold", "Close"},
         {set(ConversationStatus::Waiting), set(ConversationStatus::Closed)}},
        {"waiting",
         "WAITING",
         false,
         false,
         "Waiting",
         {"Take over", "Resume", "Close"},
         {take, set(ConversationStatus::Active), set(ConversationStatus::Closed)}},
        {"closed", "CLOSED", false, false, "Closed", {"Reopen"}, {set(ConversationStatus::Active)}},
        {"unknown status shown as it is",
         "ESCALATED",
         false,
         false,
         "ESCALATED",
         {"Take over", "Put on hold", "Close"},
         {take, set(ConversationStatus::Waiting), set(ConversationStatus::Closed)}},
        {"a status in lower case is unknown",
         "closed",
         false,
         false,
         "closed",
         {"Take over", "Put on hold", "Close"},
         {take, set(ConversationStatus::Waiting), set(ConversationStatus::Closed)}},
        {"busy: every action disabled",
         "WAITING",
         false,
         true,
         "Waiting",
         {"Take over", "Resume", "Close"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        ws.detail->status = c.status;
        // Assigning to the session's user id, agent-1, is what makes the conversation the viewer's
        // own.
        if (c.assigned_to_me) ws.detail->assigned_agent->id = ws.session.user.id;
        ws.action_busy = c.busy;
        const auto header = chat_header(Lang::English, ws, *ws.detail);
        EXPECT_TRUE(has_text(header, c.chip));
        const auto all = test::buttons(header);
        // An ASSERT returns from the whole test, so a count mismatch in one case skips every later
        // case.
        ASSERT_EQ(all.size(), c.actions.size() + 2); // and the two panel toggles
        std::vector<std::string> labels;
        std::vector<Payload> sends;
        for (std::size_t i = 0; i < c.actions.size(); ++i) {
            labels.push_back(all[i].label);
            // A disabled button has no payload, so a busy header yields an empty list of sends.
            if (all[i].on_press) sends.push_back(*all[i].on_press);
            // Only "Take over" is primary.
            const bool primary = all[i].label == "Take over";
            // Styles are functions of theme and status; comparing their results at Hovered tells
            // primary from quiet buttons.
            EXPECT_EQ(all[i].style(test::light(), toolkit::ButtonStatus::Hovered),
                      primary ? primary_button(test::light(), toolkit::ButtonStatus::Hovered)
                              : quiet_button(test::light(), toolkit::ButtonStatus::Hovered))
                << all[i].label;
        }
        EXPECT_EQ(labels, c.actions);
        EXPECT_EQ(sends, c.sends);
        // The toggles stay pressable while an action is in flight.
        EXPECT_TRUE(all[c.actions.size()].on_press);
        EXPECT_TRUE(all[c.actions.size() + 1].on_press);
    }
}

TEST(ChatHeader, PanelToggles) {
    struct Case {
        const char* name;
        std::optional<PanelKind> open;
        std::size_t notes;
        std::string notes_label;
    };
    // The notes toggle adds the note count after a blank only when there are notes.
    const Case cases[] = {
        {"none open, two notes", std::nullopt, 2, "Notes 2"},
        {"team chat open, no notes", PanelKind::TeamChat, 0, "Notes"},
        {"notes open, three notes", PanelKind::Notes, 3, "Notes 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = test::busy_inbox();
        ws.panel = c.open;
        // resize either drops notes or appends default-constructed ones; only the count shows in
        // the label.
        ws.detail->internal_notes.resize(c.notes);
        const auto header = chat_header(Lang::English, ws, *ws.detail);
        const auto team = test::button(header, "Team chat");
        const auto notes = test::button(header, c.notes_label);
        ASSERT_TRUE(team && notes);
        EXPECT_EQ(team->on_press, Payload(Message{Message::TogglePanel{PanelKind::TeamChat}}));
        EXPECT_EQ(notes->on_press, Payload(Message{Message::TogglePanel{PanelKind::Notes}}));
        // The toggle of the open panel is the one drawn with the primary style, checked at Active.
        const auto set = primary_button(test::light(), toolkit::ButtonStatus::Active);
        EXPECT_EQ(team->style(test::light(), toolkit::ButtonStatus::Active) == set,
                  c.open == PanelKind::TeamChat);
        EXPECT_EQ(notes->style(test::light(), toolkit::ButtonStatus::Active) == set,
                  c.open == PanelKind::Notes);
    }
}

// The bubble of the busy inbox's message `id` after `change`.
Element bubble_of(const std::string& id, const std::function<void(Workspace&)>& change = {}) {
    auto ws = test::busy_inbox();
    if (change) change(ws);
    const auto& messages = ws.detail->messages;
    const auto at = api::find_message(messages, id);
    // When the id is missing the failure is recorded and the first message is used instead, so the
    // test goes on.
    EXPECT_TRUE(at) << id;
    // The bubble is built at the current time, the same clock the fixture's stamps came from.
    return bubble(Bubble::of(Lang::English, ws, messages.at(at.value_or(0)),
                             std::chrono::system_clock::now()));
}

TEST(Bubble, LabelAndSideBySender) {
    struct Case {
        const char* name;
        std::string sender_type;
        std::optional<std::string> sender_id, sender_name;
        std::string label;
        bool right; // the agent's side
    };
    // Sender types match in any case. Agent names are trimmed and a missing or blank one reads
    // You; an ai type or the draftsmith sender id marks the assistant. Everyone but the visitor
    // sits on the right.
    const Case cases[] = {
        {"visitor", "VISITOR", std::nullopt, std::nullopt, "Visitor", false},
        {"visitor in lower case", "visitor", std::nullopt, "Eve", "Visitor", false},
        {"agent with blanks around the name", "AGENT", std::nullopt, "  Linus ", "Linus", true},
        {"agent without a name", "Agent", std::nullopt, std::nullopt, "You", true},
        {"agent with a blank name", "AGENT", std::nullopt, " ", "You", true},
        {"assistant by type", "ai", std::nullopt, "Bot", "Draftsmith", true},
        {"assistant by sender id", "SYSTEM", "draftsmith", std::nullopt, "Draftsmith", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = bubble_of("m4", [&](Workspace& ws) {
            // Index 3 is m4 in the fixture's thread order.
            auto& m = ws.detail->messages[3];
            m.sender_type = c.sender_type;
            m.sender_id = c.sender_id;
            // The sender is replaced in every case, with a name or none.
            m.sender = api::MessageSender{.name = c.sender_name};
        });
        const auto shown = test::texts(e);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], c.label);
        // The message fills the list's width and keeps to the agent's side on the right, the
        // visitor's on the left, no wider than a bubble.
        const auto& side = test::as<toolkit::Container>(e);
        EXPECT_EQ(side.width, toolkit::Length::fill());
        EXPECT_EQ(side.align_x, c.right ? toolkit::Align::End : toolkit::Align::Start);
        EXPECT_EQ(test::as<toolkit::Container>(*side.child).max_width, 560.0f);
        // The bubble's corner points at its side.
        std::optional<toolkit::ContainerStyle> look;
        test::walk(e, [&](const Element& inner) {
            const auto* b = std::get_if<toolkit::Container>(&inner.node);
            // The first styled container 560 wide is the bubble itself; only a right-side bubble
            // has radius 6 at its bottom-right corner.
            if (b && b->max_width == 560.0f && b->style && !look) look = b->style(test::light());
        });
        ASSERT_TRUE(look);
        EXPECT_EQ(look->border.radius.bottom_right == 6, c.right);
    }
}

TEST(Bubble, AutomaticMessagesAreOneQuietLine) {
    // An empty type and a bot type are drawn like SYSTEM: one line with the automatic prefix and
    // no buttons.
    for (const char* type : {"SYSTEM", "", "bot"}) {
        SCOPED_TRACE(type);
        const auto e =
            bubble_of("m1", [&](Workspace& ws) { ws.detail->messages[0].sender_type = type; });
        EXPECT_EQ(test::texts(e),
                  std::vector<std::string>{"Automatic message · Conversation started from the "
                                           "pricing page"});
        EXPECT_TRUE(test::presses(e).empty());
    }
}

TEST(Bubble, CopyAndTranslateButtons) {
    struct Case {
        const char* name;
        std::optional<Translation> translation;
        bool copied;
        std::string content;
        std::vector<std::string> buttons;
        bool translate_pressable;
        std::optional<std::string> translated;
    };
    // Copy reads Copied when copied_id names the message. A pending translation reads Translating…
    // and cannot be pressed, a finished one offers hiding and shows its text, and content of only
    // a blank, a line break and a no-break space gets no translate button at all.
    const Case cases[] = {
        {"nothing asked", std::nullopt, false, "Hallo", {"Copy", "Translate"}, true, {}},
        {"copied, translating",
         Translation::pending(),
         true,
         "Hallo",
         {"Copied", "Translating…"},
         false,
         {}},
        {"translated",
         Translation::done("Hello"),
         false,
         "Hallo",
         {"Copy", "Hide translation"},
         true,
         "Hello"},
        {"only white space: nothing to translate",
         std::nullopt,
         false,
         " \n\u00A0",
         {"Copy"},
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = bubble_of("m5", [&](Workspace& ws) {
            ws.detail->messages[4].content = c.content;
            // Erasing first leaves only the case's own translation for m5.
            ws.translations.erase("m5");
            if (c.translation) ws.translations["m5"] = *c.translation;
            // The fixture marks m4 as copied, so the other cases clear the mark.
            ws.copied_id = c.copied ? std::optional<std::string>("m5") : std::nullopt;
        });
        const auto all = test::buttons(e);
        std::vector<std::string> labels;
        for (const auto& b : all)
            labels.push_back(b.label);
        EXPECT_EQ(labels, c.buttons);
        ASSERT_FALSE(all.empty());
        // Copy carries the id and the message content and is pressable in every case, copied or
        // not.
        EXPECT_EQ(all[0].on_press, Payload(Message{Message::CopyMessage{"m5", c.content}}));
        if (all.size() > 1) {
            EXPECT_EQ(all[1].on_press.has_value(), c.translate_pressable);
            if (c.translate_pressable) {
                EXPECT_EQ(all[1].on_press, Payload(Message{Message::ToggleTranslation{"m5"}}));
            }
        }
        if (c.translated) {
            EXPECT_TRUE(has_text(e, *c.translated));
        }
    }
}

TEST(Bubble, ALongTextIsCutForShowingAndCopiedWhole) {
    // Three MiB of one letter, both shown and translated.
    const std::string huge(3 * 1024 * 1024, 'x');
    const auto e = bubble_of("m5", [&](Workspace& ws) {
        ws.detail->messages[4].content = huge;
        ws.translations["m5"] = Translation::done(huge);
    });
    std::size_t longest = 0;
    for (const auto& t : test::texts(e))
        longest = std::max(longest, test::visible(t).size());
    EXPECT_LE(longest, text::block_limit + 2);
    const auto copy = test::button(e, "Copy");
    ASSERT_TRUE(copy);
    // The copy payload still holds the full 3 MiB text.
    EXPECT_EQ(copy->on_press, Payload(Message{Message::CopyMessage{"m5", huge}}));
}

TEST(Attachment, PreviewOrChip) {
    struct Case {
        const char* name;
        std::function<void(api::Attachment&)> change;
        bool image;
        std::string label;
        bool pressable;
    };
    // 1536 bytes shows as 2 KB. Without a size only the name shows; a plain http url with no
    // download url leaves the chip unpressable, and a blank name reads file.
    const Case cases[] = {
        {"size known", [](api::Attachment&) {}, false, "receipt.pdf · 2 KB", true},
        {"no size", [](api::Attachment& a) { a.size.reset(); }, false, "receipt.pdf", true},
        {"no https link",
         [](api::Attachment& a) {
             a.url = "http://files.example.com/a2";
             a.download_url.reset();
         },
         false, "receipt.pdf · 2 KB", false},
        {"no name", [](api::Attachment& a) { a.original_name = " "; }, false, "file · 2 KB", true},
    };
    auto base = test::attachment("a2", "receipt.pdf", 1536);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = base;
        c.change(a);
        // No decoded preview is passed, so each case draws the chip.
        const auto e = attachment(a, std::nullopt);
        const auto all = test::buttons(e);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].label, c.label);
        EXPECT_EQ(all[0].on_press.has_value(), c.pressable);
        if (c.pressable) {
            EXPECT_EQ(all[0].on_press,
                      Payload(Message{Message::OpenLink{"https://files.example.com/a2"}}));
        }
    }
    // A loaded image shows as a preview fitted inside 280 by 220; its name below it.
    struct Fit {
        std::uint32_t w, h;
        float shown_w, shown_h;
    };
    // The picture is scaled by the smaller of 280/w and 220/h, never above 1, and rounded: 480×320
    // gives 0.583, so 280 by 186.7, shown 187; 200×640 gives 0.344, so 68.75, shown 69, by 220;
    // 100×50 fits and keeps its size.
    for (const auto& f : {Fit{480, 320, 280, 187}, Fit{200, 640, 69, 220}, Fit{100, 50, 100, 50}}) {
        SCOPED_TRACE(f.w);
        const auto e = attachment(base, test::picture(f.w, f.h));
        std::optional<toolkit::Image> image;
        test::walk(e, [&](const Element& inner) {
            if (const auto* i = std::get_if<toolkit::Image>(&inner.node)) image = *i;
        });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, toolkit::Length::fixed(f.shown_w));
        EXPECT_EQ(image->height, toolkit::Length::fixed(f.shown_h));
        EXPECT_EQ(image->radius, toolkit::Radius(12));
        // Under the preview only the name shows, without a size, and the attachment offers a
        // single press.
        EXPECT_EQ(test::texts(e), std::vector<std::string>{"receipt.pdf"});
        EXPECT_EQ(test::presses(e).size(), 1u);
    }
    // A preview asked for but not (yet) decoded shows the chip.
    auto ws = test::busy_inbox();
    // An entry holding nullopt counts as asked for but not decoded; 48213 bytes shows as 47 KB.
    ws.previews["a1"] = std::nullopt;
    const auto e = bubble(
        Bubble::of(Lang::English, ws, ws.detail->messages[1], std::chrono::system_clock::now()));
    EXPECT_TRUE(test::button(e, "parcel.jpg · 47 KB"));
}

TEST(DraftBanner, ShownForTheOfferedDraftWithItsButtons) {
    struct Case {
        const char* name;
        std::function<void(Workspace&)> change;
        std::optional<std::string> heading;
    };
    // Removing lowConfidence drops the warning from the heading; hiding the draft for m5, or an
    // agent reply after m5, removes the banner and its buttons.
    const Case cases[] = {
        {"low confidence", [](Workspace&) {}, "Draftsmith draft · check before sending"},
        {"sure",
         [](Workspace& ws) { ws.detail->metadata->at("ai").at("draft").erase("lowConfidence"); },
         "Draftsmith draft"},
        {"hidden", [](Workspace& ws) { ws.hidden_draft = "m5"; }, std::nullopt},
        {"withdrawn by a later agent reply",
         [](Workspace& ws) {
             // m6 is appended after m5 and stamped now, so it is the later reply.
             ws.detail->messages.push_back(test::message("m6", "AGENT", "ok", 0));
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case renders the whole pane, where the banner lives.
        const auto e = pane(c.change);
        const auto hide = test::button(e, "Hide");
        const auto use = test::button(e, "Use");
        EXPECT_EQ(hide.has_value(), c.heading.has_value());
        EXPECT_EQ(use.has_value(), c.heading.has_value());
        if (!c.heading) continue;
        EXPECT_TRUE(has_text(e, *c.heading));
        EXPECT_TRUE(has_text(e, "Thanks! Order 48-1173 left our warehouse yesterday; you'll get "
                                "it tomorrow."));
        ASSERT_TRUE(hide && use);
        EXPECT_EQ(hide->on_press, Payload(Message{Message::HideDraft{}}));
        EXPECT_EQ(use->on_press, Payload(Message{Message::UseDraft{}}));
        // Use is the banner's primary action.
        EXPECT_EQ(use->style(test::light(), toolkit::ButtonStatus::Active),
                  primary_button(test::light(), toolkit::ButtonStatus::Active));
    }
}

TEST(DraftBanner, ADraftIsAsHighAsItsLinesAndScrollsPastItsLimit) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"one line", "Your order ships tomorrow."},
        {"many lines", "a\nb\nc\nd\ne\nf"},
        {"a long paragraph", std::string(600, 'w')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The banner is built straight from a Draft, so the fixture's metadata plays no part.
        const auto e = draft_banner(Lang::English, Draft{.text = c.text, .for_message_id = "m5"});
        std::optional<float> limit;
        std::optional<toolkit::Length> height;
        test::walk(e, [&](const Element& inner) {
            const auto* box = std::get_if<toolkit::Container>(&inner.node);
            if (!box) return;
            // Finds the container wrapping a scrollable: its maximum height caps the banner, while
            // the scrollable shrinks to its content.
            if (const auto* scroll = std::get_if<toolkit::Scrollable>(&box->child->node)) {
                limit = box->max_height;
                height = scroll->height;
            }
        });
        // Every length gives the same cap of 110 and a shrinking scroll height, so a short draft
        // stays short and a long one scrolls.
        EXPECT_EQ(limit, 110.0f);
        EXPECT_EQ(height, toolkit::Length::shrink());
    }
}

TEST(Composer, SendAttachAndPendingFiles) {
    // Builds a pending file whose bytes are `size` zeros; 1536 bytes shows as 2 KB in its chip.
    auto file = [](std::string name, std::size_t size) {
        return files::Outgoing{.name = std::move(name),
                               .mime = "application/pdf",
                               .bytes = std::make_shared<std::vector<std::uint8_t>>(size)};
    };
    struct Case {
        const char* name;
        std::string text;
        std::size_t files;
        bool sending;
        bool send, attach;
    };
    // Send needs text that is not only blanks, or at least one pending file; while sending both
    // Send and Attach are disabled, though the text is kept.
    const Case cases[] = {
        {"empty", "", 0, false, false, true},     {"blanks only", " \n\t", 0, false, false, true},
        {"text", "Hi", 0, false, true, true},     {"a file and no text", "", 1, false, true, true},
        {"sending", "Hi", 2, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = pane([&](Workspace& ws) {
            ws.composer.text = c.text;
            for (std::size_t i = 0; i < c.files; ++i)
                ws.pending_files.push_back(file("f" + std::to_string(i) + ".pdf", 1536));
            ws.sending = c.sending;
        });
        const auto send = test::button(e, "Send");
        const auto attach = test::button(e, "Attach file");
        ASSERT_TRUE(send && attach);
        EXPECT_EQ(send->on_press.has_value(), c.send);
        if (c.send) {
            EXPECT_EQ(send->on_press, Payload(Message{Message::Send{}}));
        }
        EXPECT_EQ(attach->on_press.has_value(), c.attach);
        if (c.attach) {
            EXPECT_EQ(attach->on_press, Payload(Message{Message::AttachFiles{}}));
        }
        for (std::size_t i = 0; i < c.files; ++i) {
            // The chip's label ends in two blanks and a cross, and pressing it removes the file at
            // its index.
            const auto chip = test::button(e, "f" + std::to_string(i) + ".pdf · 2 KB  ×");
            ASSERT_TRUE(chip);
            EXPECT_EQ(chip->on_press, Payload(Message{Message::RemovePending{i}}));
        }
        // The editor is found by id without building lazy elements.
        const auto* editor = test::find_id(e, composer_id);
        ASSERT_TRUE(editor);
        const auto& field = test::as<toolkit::Editor>(*editor);
        EXPECT_EQ(field.content.text, c.text);
        EXPECT_EQ(field.placeholder, "Write a message…");
        const toolkit::EditorAction typed{
            .kind = toolkit::EditorAction::Kind::Edit, .text = "Hi!", .position = 3, .anchor = 3};
        EXPECT_EQ(field.on_action(typed), Payload(Message{Message::ComposerAction{typed}}));
    }
}

TEST(Composer, EnterSendsAndShiftEnterBreaksTheLine) {
    using Key = toolkit::KeyPress::Key;
    struct Case {
        const char* name;
        toolkit::KeyPress key;
        bool sends;
    };
    // Among Enter presses only Shift+Enter keeps typing a line break; every other modifier still
    // sends, and other keys give nothing.
    const Case cases[] = {
        {"Enter", {.key = Key::Enter}, true},
        {"Shift+Enter", {.key = Key::Enter, .shift = true}, false},
        {"Control+Enter", {.key = Key::Enter, .control = true}, true},
        {"Alt+Enter", {.key = Key::Enter, .alt = true}, true},
        {"Command+Enter", {.key = Key::Enter, .command = true}, true},
        {"another key", {.key = Key::Other}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(composer_keys(c.key),
                  c.sends ? std::optional<Payload>(Message{Message::Send{}}) : std::nullopt)
            << c.name;
    }
}

TEST(Thread, KeyedLazyBubblesInAListAnchoredToTheBottom) {
    auto ws = test::busy_inbox();
    // The thread comes from the pane of the unchanged fixture, whose five messages are m1 to m5.
    const auto e = chat(Lang::English, ws);
    // find_id does not enter lazy elements, which is enough here because the list itself is not
    // lazy.
    const auto* list = test::find_id(e, message_list_id);
    ASSERT_TRUE(list);
    const auto& virtual_list = test::as<toolkit::VirtualList>(*list);
    EXPECT_TRUE(virtual_list.anchor_bottom);
    std::vector<std::string> keys;
    // Each child is lazy and keyed by its message id, in thread order.
    for (const auto& child : virtual_list.children) {
        EXPECT_TRUE(std::holds_alternative<toolkit::Lazy>(child.node));
        keys.push_back(child.key.value_or(""));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"m1", "m2", "m3", "m4", "m5"}));
}

TEST(Thread, TheBubbleDigestFollowsWhatItShows) {
    // One time point for all bubbles, so only the changed input can move the digest.
    const auto now = std::chrono::system_clock::now();
    const auto ws = test::busy_inbox();
    const auto& m2 = ws.detail->messages[1];
    const auto base = Bubble::of(Lang::English, ws, m2, now).digest();
    // The same inputs give the same digest.
    EXPECT_EQ(Bubble::of(Lang::English, ws, m2, now).digest(), base);
    struct Case {
        const char* name;
        std::function<void(Workspace&)> change;
    };
    // Each case changes one thing the bubble shows: copy mark, translation state, a preview of one
    // of its attachments, content, sender kind, time or an attachment name.
    const Case cases[] = {
        {"copied", [](Workspace& ws) { ws.copied_id = "m2"; }},
        {"translation pending",
         [](Workspace& ws) { ws.translations["m2"] = Translation::pending(); }},
        {"another translation",
         [](Workspace& ws) { ws.translations["m2"] = Translation::done("x"); }},
        {"no translation", [](Workspace& ws) { ws.translations.erase("m2"); }},
        {"a preview arrives", [](Workspace& ws) { ws.previews["a2"] = test::picture(4, 4); }},
        {"a preview fails", [](Workspace& ws) { ws.previews["a1"] = std::nullopt; }},
        {"content",
         [](Workspace& ws) {
             auto& m = ws.detail->messages[1];
             // Appending one character is enough to change the digest.
             m.content = m.content.str() + "!";
         }},
        {"sender kind", [](Workspace& ws) { ws.detail->messages[1].sender_type = "AGENT"; }},
        {"time", [](Workspace& ws) { ws.detail->messages[1].created_at = "2020-01-01T00:00:00Z"; }},
        {"attachment name",
         [](Workspace& ws) { ws.detail->messages[1].attachments[1].original_name = "b.pdf"; }},
    };
    for (const auto& c : cases) {
        // Each case changes a copy, so base stays the reference.
        auto changed = ws;
        c.change(changed);
        EXPECT_NE(Bubble::of(Lang::English, changed, changed.detail->messages[1], now).digest(),
                  base)
            << c.name;
    }
    // The language alone changes the digest too.
    EXPECT_NE(Bubble::of(Lang::German, ws, m2, now).digest(), base);
    // Built lazily, it shows what the plain bubble shows.
    const auto lazy = lazy_bubble(Bubble::of(Lang::English, ws, m2, now));
    // The lazy bubble is keyed by its message id, as in the thread list.
    EXPECT_EQ(lazy.key, "m2");
    EXPECT_EQ(test::texts(toolkit::expand(lazy)),
              test::texts(bubble(Bubble::of(Lang::English, ws, m2, now))));
}

} // namespace
} // namespace bv::ui
