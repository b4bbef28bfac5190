// What the chat pane and the side panel keep across rebuilds, and what they start afresh,
// checked on the live widgets of the real renderer (offscreen): the agent typing in the composer
// keeps it, with the keyboard focus, when a reply goes out, files are picked or a draft comes or
// goes; a side panel switched to the other kind opens at its last entry, and a new draft shows
// from its start.

#include "core/state.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/runtime.hpp"
#include "ui/chat.hpp"
#include "ui/side_panel.hpp"
#include "ui/theme.hpp"

#include "support/support.hpp"
#include "ui/inbox.hpp"     // tests/ui
#include "ui/offscreen.hpp" // tests/ui

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace bv::ui {
namespace {

files::Outgoing picked(std::string name) {
    return files::Outgoing{.name = std::move(name),
                           .mime = "application/pdf",
                           .bytes = std::make_shared<std::vector<std::uint8_t>>(2048)};
}

TEST(KeptWidgets, TheComposerKeepsTheFocusWhenTheRowsAboveItComeAndGo) {
    struct Case {
        const char* name;
        std::function<void(Workspace&)> before, after;
    };
    const auto no_draft = [](Workspace& ws) { ws.hidden_draft = "m5"; };
    const Case cases[] = {
        {"a reply with files sent with Enter",
         [&](Workspace& ws) {
             no_draft(ws);
             ws.composer.text = "Here is the label";
             ws.pending_files = {picked("label.pdf")};
         },
         [&](Workspace& ws) { no_draft(ws); }},
        {"files picked while typing",
         [&](Workspace& ws) {
             no_draft(ws);
             ws.composer.text = "Here is the label";
         },
         [&](Workspace& ws) {
             no_draft(ws);
             ws.composer.text = "Here is the label";
             ws.pending_files = {picked("label.pdf"), picked("invoice.pdf")};
         }},
        {"the draft hidden", [](Workspace&) {}, no_draft},
        {"a draft arriving while typing",
         [&](Workspace& ws) {
             no_draft(ws);
             ws.composer.text = "Let me check";
         },
         [](Workspace& ws) { ws.composer.text = "Let me check"; }},
        {"a draft arriving with files picked",
         [&](Workspace& ws) {
             no_draft(ws);
             ws.pending_files = {picked("label.pdf")};
         },
         [](Workspace& ws) { ws.pending_files = {picked("label.pdf")}; }},
    };
    bv::test::offscreen_application();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = test::busy_inbox();
        c.before(before);
        auto after = test::busy_inbox();
        c.after(after);

        QWidget host;
        host.resize(880, 780);
        toolkit::qt::Renderer renderer(&host, [](toolkit::Payload) {});
        renderer.render(chat(Lang::English, before), theme(false));
        host.show();
        host.activateWindow();
        QApplication::processEvents();
        QPointer<QWidget> composer = host.findChild<QWidget*>(composer_id);
        ASSERT_TRUE(composer);
        composer->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(composer->hasFocus());

        renderer.render(chat(Lang::English, after), theme(false));
        QApplication::processEvents();
        if (!composer) {
            ADD_FAILURE() << "the composer was replaced";
            continue;
        }
        EXPECT_EQ(host.findChild<QWidget*>(composer_id), composer.data());
        EXPECT_TRUE(composer->hasFocus());
    }
}

// Switching the side panel between team chat and notes shows the other list from its end, as
// when the panel opens, wherever the agent had scrolled the first one.
TEST(KeptWidgets, TheOtherSidePanelOpensAtItsLastEntry) {
    bv::test::offscreen_application();
    auto ws = test::busy_inbox();
    ws.team_messages->clear();
    ws.detail->internal_notes.clear();
    for (int i = 0; i < 40; ++i) {
        const auto n = std::to_string(i);
        ws.team_messages->push_back(api::CollabMessage{.id = "t" + n,
                                                       .content = "Team message " + n,
                                                       .message_type = "TEXT",
                                                       .created_at = {},
                                                       .sender = {}});
        ws.detail->internal_notes.push_back(
            api::Note{.id = "n" + n, .content = "Note " + n, .created_at = {}, .agent = {}});
    }
    struct Case {
        const char* name;
        PanelKind from, to;
    };
    const Case cases[] = {{"team chat to notes", PanelKind::TeamChat, PanelKind::Notes},
                          {"notes to team chat", PanelKind::Notes, PanelKind::TeamChat}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.resize(300, 600);
        toolkit::qt::Renderer renderer(&host, [](toolkit::Payload) {});
        renderer.render(side_panel(Lang::English, ws, c.from), theme(false));
        host.show();
        QApplication::processEvents();
        auto* area = host.findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum()); // opened at its end
        bar->setValue(0);                        // the agent reads the oldest entries
        // The input stays the same widget, keeping the focus of an agent typing in it.
        QPointer<QWidget> input = host.findChild<QWidget*>("side-input");
        ASSERT_TRUE(input);
        host.activateWindow();
        input->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(input->hasFocus());

        renderer.render(side_panel(Lang::English, ws, c.to), theme(false));
        QApplication::processEvents();
        area = host.findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(input && input->hasFocus());
    }
}

// A new draft (the visitor wrote again) shows from its first line, wherever the agent had
// scrolled the long draft before it.
TEST(KeptWidgets, ANewDraftShowsFromItsStart) {
    bv::test::offscreen_application();
    auto long_draft = [](const std::string& for_id) {
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += "Line " + std::to_string(i) + " of the draft for " + for_id + "\n";
        return nlohmann::json{{"ai",
                               {{"draft",
                                 {{"status", "DONE"},
                                  {"text", text},
                                  {"forMessageId", for_id},
                                  {"lowConfidence", false}}}}}};
    };
    auto before = test::busy_inbox();
    before.detail->metadata = long_draft("m5");
    auto after = before;
    after.detail->messages.push_back(test::message("m6", "VISITOR", "Hello again?", 0));
    after.detail->metadata = long_draft("m6");

    QWidget host;
    host.resize(880, 780);
    toolkit::qt::Renderer renderer(&host, [](toolkit::Payload) {});
    renderer.render(chat(Lang::English, before), theme(false));
    host.show();
    QApplication::processEvents();
    // The draft's box is the one scrolling area of the pane besides the thread.
    auto draft_bar = [&]() -> QScrollBar* {
        for (auto* area : host.findChildren<QScrollArea*>()) {
            if (area->objectName() != message_list_id) return area->verticalScrollBar();
        }
        return nullptr;
    };
    QScrollBar* bar = draft_bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum()); // the agent read to the end of the first draft

    renderer.render(chat(Lang::English, after), theme(false));
    QApplication::processEvents();
    bar = draft_bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
} // namespace bv::ui
