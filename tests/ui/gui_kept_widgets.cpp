// What stays put in the chat pane while the parts around the composer come and go, checked on
// the live widgets of the real renderer (offscreen): the agent typing in the composer keeps it,
// with the keyboard focus, when a reply goes out, files are picked or a draft comes or goes.

#include "core/state.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/runtime.hpp"
#include "ui/chat.hpp"
#include "ui/theme.hpp"

#include "support/support.hpp"
#include "ui/inbox.hpp" // tests/ui

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace bv::ui {
namespace {

QApplication& app() {
    static bv::test::TempDir home;
    static const bool prepared = [] {
        const auto runtime = home.path() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }();
    (void)prepared;
    return toolkit::Runtime::application();
}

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
    app();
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

} // namespace
} // namespace bv::ui
