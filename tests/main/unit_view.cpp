// What the core hands the toolkit: the screen's view, the title, the theme, and the adapter that
// takes the runtime's payloads.

#include "fixtures.hpp"
#include "main/program.hpp"
#include "ui/sign_in.hpp"
#include "ui/theme.hpp"
#include "ui/tree.hpp" // tests/ui: walking element trees

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace bv {
namespace {

using toolkit::Element;

// Every widget id and text in the tree, depth first.
void collect(const Element& tree, std::vector<std::string>& out) {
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
    EXPECT_TRUE(has(app.view(), std::string(i18n::t(Lang::German, i18n::Key::Loading))));
    EXPECT_FALSE(has(app.view(), std::string("#") + ui::email_input_id));

    app.screen = Screen::sign_in(i18n::Key::Unreachable);
    const auto card = app.view();
    EXPECT_TRUE(has(card, std::string("#") + ui::email_input_id));
    EXPECT_TRUE(has(card, std::string(i18n::t(Lang::German, i18n::Key::Unreachable))));

    app = test::on_inbox();
    app.language = Lang::German;
    const auto inbox = app.view();
    EXPECT_FALSE(has(inbox, std::string("#") + ui::email_input_id));
    EXPECT_TRUE(has(inbox, std::string(i18n::t(Lang::German, i18n::Key::SignOut))));
}

TEST(View, TheThemeFollowsTheAppearance) {
    App app;
    EXPECT_EQ(app.theme().name, ui::light_theme_name);
    app.update(Message::Appearance{toolkit::Appearance::Dark});
    EXPECT_EQ(app.theme().name, ui::dark_theme_name);
}

TEST(Program, AppliesMessagesAndIgnoresForeignPayloads) {
    AppProgram program(test::on_login());
    EXPECT_EQ(program.update(toolkit::Payload(Message{Message::EmailChanged{"ada"}})),
              toolkit::Task::none());
    EXPECT_EQ(program.app().screen.login()->email, "ada");
    // A variant struct on its own is not a Message and reaches no arm.
    EXPECT_EQ(program.update(toolkit::Payload(Message::Quit{})), toolkit::Task::none());
    EXPECT_EQ(program.update(toolkit::Payload(Message{Message::Quit{}})),
              act(toolkit::Action::Kind::Quit));
    EXPECT_EQ(program.subscriptions().size(), 4u);
    EXPECT_EQ(program.title(), "Brambleview");
}

} // namespace
} // namespace bv
