// Start-up: the interface language from the locale, the initial state and the start tasks.

#include "fixtures.hpp"
#include "core/mapping.hpp"

#include <gtest/gtest.h>

namespace bv {
namespace {

using toolkit::Action;
using toolkit::Task;

// Only the first two letters count, and their case is ignored, so "tr_TR.UTF-8" is Turkish and
// "ES_mx" is Spanish. Codes other than tr, de and es, a single letter and an empty locale all fall
// back to English.
TEST(Boot, TheLanguageComesFromTheLocalesFirstTwoLetters) {
    struct Case {
        const char* locale;
        Lang lang;
    };
    const Case cases[] = {
        {"tr-TR", Lang::Turkish}, {"tr_TR.UTF-8", Lang::Turkish}, {"DE", Lang::German},
        {"de-AT", Lang::German},  {"es", Lang::Spanish},          {"ES_mx", Lang::Spanish},
        {"pt-BR", Lang::English}, {"t", Lang::English},           {"", Lang::English},
        {"en-US", Lang::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // boot returns the app and its start task. Only the app's language is checked here.
        EXPECT_EQ(App::boot(c.locale, api::Api{}).first.language, c.lang);
    }
}

// A fresh boot sits on the start screen with no tray, focused, light, autostart unknown and
// nothing deduplicated yet. Its start task restores the session, asks for the appearance with
// appearance_message as the answer, reads autostart and asks for the tray.
TEST(Boot, StartsOnTheStartScreenWithTheFourStartTasks) {
    auto [app, start] = App::boot("en", api::Api{});
    EXPECT_TRUE(app.screen.is_starting());
    EXPECT_FALSE(app.tray.has_value());
    EXPECT_TRUE(app.focused);
    EXPECT_FALSE(app.dark);
    EXPECT_EQ(app.autostart, AutostartState::Unknown);
    EXPECT_TRUE(app.dedupe.ids().empty());
    EXPECT_EQ(start, batch({
                         perform(command::Restore{}),
                         Task::act(Action{.kind = Action::Kind::QueryAppearance,
                                          .text = {},
                                          .on_appearance = &appearance_message}),
                         perform(command::ReadAutostart{}),
                         deliver(Message::CreateTray{}),
                     }));
}

} // namespace
} // namespace bv
