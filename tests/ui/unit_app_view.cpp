// What the views hand the toolkit for each state: the screen's view and the theme.

#include "core/fixtures.hpp" // tests/core: states and sessions
#include "ui/sign_in.hpp"
#include "ui/theme.hpp"
#include "ui/tree.hpp" // tests/ui: walking element trees
#include "ui/views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace bv {
namespace {

using toolkit::Element;

// Every widget id and text in the tree, depth first.
void collect(const Element& tree, std::vector<std::string>& out) {
    // Ids are prefixed with # so a widget id cannot match a shown text of the same spelling; lazy
    // elements are built for the walk.
    ui::test::walk(tree, [&](const Element& e) {
        if (!e.id.empty()) out.push_back("#" + e.id);
        if (const auto* text = std::get_if<toolkit::Text>(&e.node)) out.push_back(text->content);
    });
}

bool has(const Element& tree, const std::string& what) {
    std::vector<std::string> all;
    collect(tree, all);
    return std::find(all.begin(), all.end(), what) != all.end();
}

TEST(View, EachScreenDrawsItsOwnView) {
    App app;
    app.language = Lang::German;
    // A default App shows the loading screen and no sign-in form.
    EXPECT_TRUE(has(ui::view(app), std::string(i18n::t(Lang::German, i18n::Key::Loading))));
    EXPECT_FALSE(has(ui::view(app), std::string("#") + ui::email_input_id));

    app.screen = Screen::sign_in(i18n::Key::Unreachable);
    const auto card = ui::view(app);
    EXPECT_TRUE(has(card, std::string("#") + ui::email_input_id));
    EXPECT_TRUE(has(card, std::string(i18n::t(Lang::German, i18n::Key::Unreachable))));

    // on_inbox replaces the whole App, so the language is set again after the assignment.
    app = test::on_inbox();
    app.language = Lang::German;
    const auto inbox = ui::view(app);
    EXPECT_FALSE(has(inbox, std::string("#") + ui::email_input_id));
    EXPECT_TRUE(has(inbox, std::string(i18n::t(Lang::German, i18n::Key::SignOut))));
}

TEST(View, TheThemeFollowsTheAppearance) {
    App app;
    EXPECT_EQ(ui::theme(app).name, ui::light_theme_name);
    // The theme follows the appearance the app last received, light until then.
    app.update(Message::Appearance{toolkit::Appearance::Dark});
    EXPECT_EQ(ui::theme(app).name, ui::dark_theme_name);
}

TEST(View, TheTitleCountsTheListedUnreadOnTheInboxOnly) {
    auto app = test::on_inbox();
    api::ConversationsPage page;
    // The listed unread counts are the largest 32-bit value and 4; their sum wraps to 3, which the
    // title shows.
    page.conversations = {test::row("a", std::numeric_limits<std::uint32_t>::max()),
                          test::row("b", 4)};
    app.update(Message::ListLoaded{StatusFilter::All, page});
    EXPECT_EQ(ui::title(app), "(3) Brambleview") << "the sum wraps at 2^32";
    // After signing out the title carries no count.
    app.update(Message::SignOut{});
    EXPECT_EQ(ui::title(app), "Brambleview");
}

} // namespace
} // namespace bv
