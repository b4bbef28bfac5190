// The desktop's arms in the core: start at login, opening links, the menu-bar icon, and the live
// channel's events as messages.

#include "core/mapping.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bv {
namespace {

using toolkit::Task;

// One app per screen: the starting one, login and inbox. Tests run on each to show that a message
// acts the same everywhere.
std::vector<App> every_screen() {
    return {App{}, test::on_login(), test::on_inbox()};
}

TEST(StartAtLogin, ASwitchAsksTheSystemAndTheStateWaitsForItsAnswer) {
    for (auto app : every_screen()) {
        // The screen variant's index names the failing case.
        SCOPED_TRACE(app.screen.value.index());
        app.autostart = AutostartState::Off;
        EXPECT_EQ(app.update(Message::SetAutostart{true}),
                  perform(command::SetAutostart{.enabled = true}));
        EXPECT_EQ(app.autostart, AutostartState::Off) << "the check box keeps the old state";
        // No busy flag: a second switch before the answer asks again.
        EXPECT_EQ(app.update(Message::SetAutostart{false}),
                  perform(command::SetAutostart{.enabled = false}));
        for (const auto state :
             {AutostartState::On, AutostartState::Unknown, AutostartState::Off}) {
            // Only the system's answer sets the state, and each answer is taken as is, Unknown
            // included.
            EXPECT_EQ(app.update(Message::Autostart{state}), Task::none());
            EXPECT_EQ(app.autostart, state);
        }
    }
}

TEST(Links, OnlyLinksThatBeginWithHttpsAreOpened) {
    struct Case {
        const char* link;
        bool opened;
    };
    const Case cases[] = {
        {"https://files.example/a.pdf", true},
        {"https://", true},
        {"http://files.example/a.pdf", false},
        {"HTTPS://files.example/a.pdf", false},
        {"Https://files.example/a.pdf", false},
        {" https://files.example/a.pdf", false},
        {"https:/", false},
        {"https:", false},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases) {
        for (auto app : every_screen()) {
            SCOPED_TRACE(std::string(c.link) + " on screen " +
                         std::to_string(app.screen.value.index()));
            const auto before = app.screen;
            EXPECT_EQ(app.update(Message::OpenLink{c.link}),
                      c.opened ? perform(command::OpenLink{c.link}) : Task::none());
            // Opening a link never changes the screen.
            EXPECT_EQ(app.screen, before);
        }
    }
}

// Installs a factory for the test's duration and records what it was asked for.
struct RecordingFactory {
    std::vector<std::string> labels;
    std::shared_ptr<test::RecordingSurface> surface = std::make_shared<test::RecordingSurface>();
    bool fail = false;
    RecordingFactory() {
        // The factory is global, so it is installed here and removed in the destructor. The lambda
        // captures this, which must outlive every tray creation made during the test.
        tray::install_factory([this](std::string_view open, std::string_view quit) {
            labels.emplace_back(open);
            labels.emplace_back(quit);
            // A null surface stands for a failed creation.
            return fail ? nullptr : std::shared_ptr<tray::Surface>(surface);
        });
    }
    ~RecordingFactory() { tray::install_factory({}); }
    // No copies: the installed lambda points at this object, and a copy's destructor would remove
    // the factory early.
    RecordingFactory(const RecordingFactory&) = delete;
    RecordingFactory& operator=(const RecordingFactory&) = delete;
};

TEST(TrayIcon, IsCreatedOnceWithTheMenuInTheInterfaceLanguageAndFollowsTheSum) {
    RecordingFactory factory;
    App app;
    app.language = Lang::German;
    EXPECT_EQ(app.update(Message::CreateTray{}), Task::none());
    ASSERT_TRUE(app.tray.has_value());
    // The menu labels come from the interface language when the icon is created.
    EXPECT_EQ(factory.labels, (std::vector<std::string>{"Brambleview öffnen", "Beenden"}));
    EXPECT_TRUE(factory.surface->calls.empty()) << "the icon starts with its own tooltip";

    app.update(Message::CreateTray{});
    // Two labels mean the factory was called only once.
    EXPECT_EQ(factory.labels.size(), 2u) << "an existing icon is kept";

    // Signing in onto a list with unread rows, then out again.
    app.update(Message::Restored{test::session()});
    app.update(Message::ListLoaded{
        StatusFilter::All, api::ConversationsPage{{test::row("a", 2), test::row("b", 1)}, {}}});
    app.update(Message::SignOut{});
    // The unread counts 2 and 1 sum to 3, shown in the tooltip and title. Signing out drops the
    // count from the tooltip and leaves the title empty.
    EXPECT_EQ(factory.surface->calls,
              (std::vector<std::string>{"tooltip:Brambleview (3)", "title:3", "tooltip:Brambleview",
                                        "title:"}));
}

TEST(TrayIcon, AFailedCreationLeavesTheProgramWithoutIcon) {
    RecordingFactory factory;
    factory.fail = true;
    auto app = test::on_inbox();
    EXPECT_EQ(app.update(Message::CreateTray{}), Task::none());
    EXPECT_FALSE(app.tray.has_value());
    EXPECT_EQ(factory.labels, (std::vector<std::string>{"Open Brambleview", "Quit"}));
    app.update(
        Message::ListLoaded{StatusFilter::All, api::ConversationsPage{{test::row("a", 2)}, {}}});
    // The sum is still kept without an icon, and nothing is drawn.
    EXPECT_EQ(app.unread_sum(), 2u);
    EXPECT_TRUE(factory.surface->calls.empty());
}

TEST(LiveStream, EachEventBecomesARealtimeMessage) {
    const realtime::Event event{realtime::Event::NewMessage{"c1"}};
    // The event is wrapped unchanged as a Realtime message inside a toolkit payload.
    EXPECT_EQ(realtime_message(event), toolkit::Payload(Message{Message::Realtime{event}}));
}

} // namespace
} // namespace bv
