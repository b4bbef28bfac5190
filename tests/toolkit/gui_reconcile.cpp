// The renderer against live widgets: what it keeps, what it replaces, and what it never touches.

#include "gui_support.hpp"
#include "toolkit/qt/renderer.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace bv::toolkit::test {
namespace {

// The message the name input sends on each edit, carrying the input's whole text. The update
// stores it unless refuse_x drops it.
struct Typed {
    std::string text;
    friend bool operator==(const Typed&, const Typed&) = default;
};
// Replaces the label's text in the state. It is also posted from outside the view to force a
// render that changes only the label.
struct Relabel {
    std::string text;
    friend bool operator==(const Relabel&, const Relabel&) = default;
};
// Wraps an editor action so that the update can apply it to the composer's content through
// perform.
struct Composed {
    EditorAction action;
    friend bool operator==(const Composed&, const Composed&) = default;
};
// Posted by the composer's key binding for Enter without Shift. wire_form's update has no branch
// for it, so it leaves the composer text as it was. The digest and lazy tests use it to switch the
// window theme.
struct Send {
    friend bool operator==(const Send&, const Send&) = default;
};
// The whole new sequence of row keys. A key left out of it loses its row, and a key new to it gets
// a row.
struct Order {
    std::vector<std::string> keys;
    friend bool operator==(const Order&, const Order&) = default;
};
// Carries nothing. Tests whose update reacts to any message post it just to cause another render.
struct Press {
    friend bool operator==(const Press&, const Press&) = default;
};
// Sets whether the send button carries a press message. With `on` false the button has none.
struct Enable {
    bool on = false;
    friend bool operator==(const Enable&, const Enable&) = default;
};

// Inputs, a label and the composer, as a view of plain state.
struct Form {
    // The text the name input shows. It changes only through Typed, so the view always writes the
    // state's text back to the widget.
    std::string input;
    // Shown by the label on the first render, until a Relabel arrives.
    std::string label = "first";
    EditorContent composer;
    bool refuse_x = false; // the state refuses input holding an "x"
};

// Both closures capture form by reference, so form must outlive the program and the runtime built
// on it. Each view builds the whole tree again from form, and the renderer decides what to keep.
void wire_form(TestProgram& program, Form& form) {
    program.on_update = [&form](const Payload& m) {
        if (const auto* t = m.get<Typed>()) {
            // With refuse_x set, a text such as "abx" is dropped and input keeps "ab". The next
            // view then hands "ab" back to the widget.
            if (!(form.refuse_x && t->text.find('x') != std::string::npos)) form.input = t->text;
        } else if (const auto* r = m.get<Relabel>()) {
            form.label = r->text;
        } else if (const auto* c = m.get<Composed>()) {
            // perform returns the new content, and the update stores it in place of the old.
            form.composer = perform(form.composer, c->action);
        }
        // No message leads to follow-up work; every message only changes form.
        return Task::none();
    };
    // The ids are the names the tests pass to find. The editor's height is expected to stay
    // between min_height 48 and max_height 160 as its text grows.
    program.on_view = [&form] {
        return Element(Column{
            .children =
                {Element(
                     TextInput{.placeholder = "Name",
                               .value = form.input,
                               .on_input = [](const std::string& s) { return Payload(Typed{s}); }})
                     .with_id("name"),
                 Element(Text{.content = form.label}).with_id("label"),
                 Element(
                     Editor{.content = form.composer,
                            .size = 15,
                            .padding = Padding(12),
                            .min_height = 48,
                            .max_height = 160,
                            .on_action = [](const EditorAction& a) { return Payload(Composed{a}); },
                            .key_binding = [](const KeyPress& k) -> std::optional<Payload> {
                                // Only shift is checked, so Enter and Control+Enter both send.
                                // Shift+Enter returns nullopt and leaves the key to the editor,
                                // which breaks the line.
                                if (k.key == KeyPress::Key::Enter && !k.shift) {
                                    return Payload(Send{});
                                }
                                return std::nullopt;
                            }})
                     .with_id("composer")},
            .spacing = 8,
            .padding = Padding(16),
            .width = Length::fill()});
    };
}

// A render caused by a label change must reuse the same QLineEdit and QLabel and leave focus,
// cursor, undo history and text as the user left them.
TEST(Reconcile, ATextChangeKeepsWidgetsFocusAndCursor) {
    gui_app();
    TestProgram program;
    Form form;
    wire_form(program, form);
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    // hasFocus is checked below, and focus is held only inside the active window.
    runtime.window()->activateWindow();

    ASSERT_TRUE(runtime.type("name", "hello"));
    // Typing goes through the full round trip: a Typed message, the update storing it, then a view
    // that renders the same text back.
    ASSERT_TRUE(runtime.process_until([&] { return form.input == "hello"; }));
    auto* input = runtime.find_as<QLineEdit>("name");
    auto* label = runtime.find_as<QLabel>("label");
    ASSERT_TRUE(input && label);
    // Position 2 differs from the end (5) that typing leaves, so a widget rebuilt or rewritten by
    // the render would show up as a moved cursor.
    input->setCursorPosition(2);
    ASSERT_TRUE(input->hasFocus());

    // post hands the message to update as if a widget had sent it, and a render follows.
    runtime.post(Relabel{"second"});
    ASSERT_TRUE(runtime.process_until([&] { return label->text() == "second"; }));
    // Comparing pointers proves the widgets were kept, not made again in the same place.
    EXPECT_EQ(runtime.find("name"), input);
    EXPECT_EQ(runtime.find("label"), label);
    EXPECT_TRUE(input->hasFocus());
    EXPECT_EQ(input->cursorPosition(), 2);
    // Never rewritten: a rewrite would have reset the undo history.
    EXPECT_TRUE(input->isUndoAvailable());
    EXPECT_EQ(input->text(), "hello");
}

// The state has the final word: text the update refuses must not stay in the widget.
TEST(Reconcile, AnEditTheStateRefusesShowsTheStatesText) {
    gui_app();
    TestProgram program;
    Form form;
    form.refuse_x = true;
    wire_form(program, form);
    Runtime runtime(program, no_command);
    runtime.start(Task::none());

    ASSERT_TRUE(runtime.type("name", "ab"));
    ASSERT_TRUE(runtime.process_until([&] { return form.input == "ab"; }));
    // The input then holds "abx", which contains an 'x' and is refused.
    ASSERT_TRUE(runtime.type("name", "x"));
    auto* input = runtime.find_as<QLineEdit>("name");
    // Three Typed messages arrive, one per typed character ("a", "ab", "abx"), so the refused one
    // has reached the update by then.
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Typed>() == 3; }));
    // One more pass lets the render that follows the refused message reach the widget.
    runtime.process_events();
    EXPECT_EQ(form.input, "ab");
    // The widget shows the state's "ab", not the "abx" the user typed.
    EXPECT_EQ(input->text(), "ab");
}

TEST(Reconcile, TheComposerSendsOnEnterBreaksLinesOnShiftEnterAndGrows) {
    gui_app();
    TestProgram program;
    Form form;
    wire_form(program, form);
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    // The height is read only after pending layout events have run.
    runtime.process_events();
    auto* editor = runtime.find_as<QTextEdit>("composer");
    ASSERT_NE(editor, nullptr);
    // An empty editor starts at min_height.
    EXPECT_EQ(editor->height(), 48);

    ASSERT_TRUE(runtime.type("composer", "Hi"));
    ASSERT_TRUE(runtime.process_until([&] { return form.composer.text == "Hi"; }));
    // Positions count UTF-8 bytes, and "Hi" is two bytes long, so the cursor after it is at 2.
    EXPECT_EQ(form.composer.position, 2u);

    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    // The cases run in order on the same editor. The two sending cases leave "Hi", and Shift+Enter
    // then makes it "Hi\n", which the typing below builds on.
    for (const Case& c :
         {Case{"Enter", Qt::NoModifier, true}, Case{"Control+Enter", Qt::ControlModifier, true},
          Case{"Shift+Enter", Qt::ShiftModifier, false}}) {
        SCOPED_TRACE(c.name);
        // The counts are taken before each press, so each case checks only its own effect.
        const std::size_t sends = program.count<Send>();
        const std::string before = form.composer.text;
        ASSERT_TRUE(runtime.press_key("composer", Qt::Key_Return, c.modifiers));
        runtime.process_events();
        ASSERT_TRUE(runtime.process_until([&] {
            // A sending case waits for exactly one more Send. A line-break case waits for the text
            // to change.
            return c.sends ? program.count<Send>() == sends + 1 : form.composer.text != before;
        }));
        // Sending leaves the text unchanged because the update ignores Send. Shift+Enter appends a
        // newline, so "Hi" becomes "Hi\n".
        EXPECT_EQ(form.composer.text, c.sends ? before : before + "\n");
    }

    ASSERT_TRUE(runtime.type("composer", "there"));
    ASSERT_TRUE(runtime.process_until([&] { return form.composer.text == "Hi\nthere"; }));
    runtime.process_events();
    // Two lines of text are taller than the 48 minimum but still under the 160 cap.
    EXPECT_GT(editor->height(), 48);
    EXPECT_LT(editor->height(), 160);
    // Eight more Shift+Enter and number pairs make ten lines in all, enough to press the height up
    // to max_height.
    for (int line = 3; line <= 10; ++line) {
        ASSERT_TRUE(runtime.press_key("composer", Qt::Key_Return, Qt::ShiftModifier));
        ASSERT_TRUE(runtime.type("composer", std::to_string(line)));
    }
    ASSERT_TRUE(runtime.process_until([&] { return editor->height() == 160; }));

    // A cursor move is reported as a move, in UTF-8 bytes.
    QTextCursor cursor = editor->textCursor();
    // Position 1 lies between 'H' and 'i'. The text there is ASCII, so the character offset and
    // the byte offset are the same.
    cursor.setPosition(1);
    editor->setTextCursor(cursor);
    ASSERT_TRUE(runtime.process_until([&] { return form.composer.position == 1; }));
    // A cursor move is reported without changing the text.
    EXPECT_EQ(form.composer.text.substr(0, 8), "Hi\nthere");

    // Emptied by the state (a sent reply): the editor follows and shrinks back.
    runtime.post(Composed{EditorAction{EditorAction::Kind::Edit, "", 0, 0}});
    ASSERT_TRUE(runtime.process_until([&] { return editor->toPlainText().isEmpty(); }));
    // With the text gone, the height returns to min_height.
    ASSERT_TRUE(runtime.process_until([&] { return editor->height() == 48; }));
}

// Rows with a key keep their widgets when they move. A new key gets a new widget, and a dropped
// key loses its widget.
TEST(Reconcile, KeyedRowsReorderWithoutBeingMadeAgain) {
    gui_app();
    TestProgram program;
    std::vector<std::string> keys{"a", "b", "c", "d"};
    program.on_update = [&](const Payload& m) {
        if (const auto* o = m.get<Order>()) keys = o->keys;
        return Task::none();
    };
    program.on_view = [&] {
        std::vector<Element> rows;
        for (const auto& k : keys) {
            // The key matches a row across renders; the id only lets the test look it up.
            rows.push_back(Element(Row{.children = {Text{.content = "Row " + k}}})
                               .with_key(k)
                               .with_id("row-" + k));
        }
        return Element(Column{.children = std::move(rows), .spacing = 4});
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    runtime.process_events();
    // Records each row's widget before the reorder, by key.
    std::map<std::string, QWidget*> before;
    for (const auto& k : keys)
        before[k] = runtime.find("row-" + k);

    // Moves all four rows and adds "e". The captured keys becomes d, b, a, c, e.
    runtime.post(Order{{"d", "b", "a", "c", "e"}});
    // "e" exists only after this render, so finding it shows the render happened.
    ASSERT_TRUE(runtime.process_until([&] { return runtime.find("row-e") != nullptr; }));
    // One more pass lets the layout settle before y positions are read.
    runtime.process_events();
    int last_y = -1;
    for (const auto& k : keys) {
        SCOPED_TRACE(k);
        QWidget* w = runtime.find("row-" + k);
        ASSERT_NE(w, nullptr);
        // "e" has no earlier widget to compare with.
        if (before.contains(k)) {
            EXPECT_EQ(w, before[k]);
        }
        // Each y must exceed the one before it in keys order, so the layout follows the new order
        // and not the old.
        EXPECT_GT(w->y(), last_y); // laid out in the new order
        last_y = w->y();
    }

    // Keeps only b and e; a, c and d lose their rows.
    runtime.post(Order{{"b", "e"}});
    ASSERT_TRUE(runtime.process_until([&] { return runtime.find("row-a") == nullptr; }));
    EXPECT_EQ(runtime.find("row-b"), before["b"]);
    // Rows whose keys were dropped are no longer found.
    EXPECT_EQ(runtime.find("row-c"), nullptr);
    EXPECT_EQ(runtime.find("row-d"), nullptr);
}

// Changing only a text's content keeps the widget. Turning the text into a button, or giving the
// button a key, replaces it.
TEST(Reconcile, AnElementOfAnotherKindOrKeyReplacesTheWidget) {
    gui_app();
    TestProgram program;
    int variant = 0;
    // Every message moves the view on by one variant, whatever the message is.
    program.on_update = [&](const Payload&) {
        ++variant;
        return Task::none();
    };
    program.on_view = [&] {
        switch (variant) {
        case 0:
            return Element(Text{.content = "text"}).with_id("slot");
        case 1:
            return Element(Text{.content = "other text"}).with_id("slot");
        case 2:
            return Element(Button{.child = Text{.content = "button"}}).with_id("slot");
        default:
            // The same button as variant 2, so only the key differs between the two.
            return Element(Button{.child = Text{.content = "button"}})
                .with_key("conversation-2")
                .with_id("slot");
        }
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    // A QPointer turns null when its widget is deleted, so a reused address cannot pass for the
    // old widget.
    QPointer<QWidget> first = runtime.find("slot");
    struct Step {
        const char* name;
        bool same;
    };
    // The steps run variants 1, 2 and 3 in turn: text to other text, text to button, unkeyed
    // button to keyed button.
    for (const Step& step :
         {Step{"same kind", true}, Step{"other kind", false}, Step{"other key", false}}) {
        SCOPED_TRACE(step.name);
        const std::size_t renders = runtime.renders();
        runtime.post(Press{});
        // renders() counts render passes, which proves a render ran even when nothing visible
        // changed.
        ASSERT_TRUE(runtime.process_until([&] { return runtime.renders() > renders; }));
        QWidget* now = runtime.find("slot");
        ASSERT_NE(now, nullptr);
        // A replaced widget is gone (its address may well be reused by the new one).
        EXPECT_EQ(!first.isNull() && now == first, step.same);
        EXPECT_TRUE(now->isVisible()) << "the new widget is not shown";
        // Each step compares against the widget the previous step left.
        first = now;
    }
}

// A widget made in place of one of the same kind often gets the address of the one just deleted:
// it must still be put in its parent and shown, and a button's new content still leaves the
// pointer to the button.
TEST(Reconcile, AWidgetMadeWhereOneWasDeletedIsShown) {
    gui_app();
    TestProgram program;
    int generation = 0;
    program.on_update = [&](const Payload&) {
        ++generation;
        return Task::none();
    };
    program.on_view = [&] {
        // The key changes every generation, so each render replaces all three slot texts with new
        // texts of the same kind.
        const auto key = "k" + std::to_string(generation);
        const auto slot = [&](const char* id) {
            return Element(Text{.content = "slot"}).with_key(key).with_id(id);
        };
        // The slot sits under three kinds of parent (container, scroll area and button), and each
        // must take in and show the new child.
        return Element(Column{.children = {
                                  Container{.child = slot("in-container")},
                                  Scrollable{.child = slot("in-scroll")},
                                  Button{.child = slot("on-button")},
                              }});
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    // Twenty rounds make it likely that some new widget lands at a just-freed address.
    for (int step = 0; step < 20; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const std::size_t renders = runtime.renders();
        runtime.post(Press{});
        ASSERT_TRUE(runtime.process_until([&] { return runtime.renders() > renders; }));
        for (const char* id : {"in-container", "in-scroll", "on-button"}) {
            QWidget* now = runtime.find(id);
            ASSERT_NE(now, nullptr) << id;
            EXPECT_TRUE(now->isVisible()) << id << " is not shown";
        }
        // Checked every round because each round makes a new label inside the button.
        EXPECT_TRUE(runtime.find("on-button")->testAttribute(Qt::WA_TransparentForMouseEvents))
            << "the button's content takes the pointer";
    }
}

// A button with no on_press is shown disabled. Giving it a message enables the same widget rather
// than making a new one.
TEST(Reconcile, AButtonWithoutAMessageIsDisabled) {
    gui_app();
    TestProgram program;
    bool enabled = false;
    program.on_update = [&](const Payload& m) {
        if (const auto* e = m.get<Enable>()) enabled = e->on;
        return Task::none();
    };
    program.on_view = [&] {
        return Element(Column{
            .children = {
                Element(Button{
                            .child = Text{.content = "Send"},
                            .on_press = enabled ? std::optional(Payload(Press{})) : std::nullopt,
                        })
                    .with_id("send")}});
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    runtime.process_events();
    QWidget* button = runtime.find("send");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    // The click call itself succeeds on the disabled widget; the check is that no Press arrives.
    ASSERT_TRUE(runtime.click("send"));
    runtime.process_events();
    EXPECT_EQ(program.count<Press>(), 0u);

    runtime.post(Enable{true});
    ASSERT_TRUE(runtime.process_until([&] { return button->isEnabled(); }));
    // Enabling changes the existing button in place.
    EXPECT_EQ(runtime.find("send"), button);
    ASSERT_TRUE(runtime.click("send"));
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Press>() == 1; }));
}

// A bottom-anchored list stays at its end while the reader is there. Once scrolled up, growth
// leaves the position alone.
TEST(Reconcile, AListAnchoredToTheBottomFollowsItsEndUntilScrolledUp) {
    gui_app();
    TestProgram program;
    // Forty lines overflow the 200 px box from the start, and every message adds ten more.
    int lines = 40;
    program.on_update = [&](const Payload&) {
        lines += 10;
        return Task::none();
    };
    program.on_view = [&] {
        std::vector<Element> rows;
        for (int i = 0; i < lines; ++i)
            rows.push_back(Text{.content = "Line " + std::to_string(i)});
        return Element(
            Container{.child = Element(Scrollable{.child = Column{.children = std::move(rows)},
                                                  .anchor_bottom = true})
                                   .with_id("list"),
                      .height = Length::fixed(200)});
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    runtime.process_events();
    auto* bar = runtime.find_as<QScrollArea>("list")->verticalScrollBar();
    // grow posts a message and waits until the scroll bar's maximum rises, which means the new
    // rows are laid out.
    auto grow = [&] {
        const int max = bar->maximum();
        runtime.post(Press{});
        return runtime.process_until([&] { return bar->maximum() > max; });
    };
    // A positive maximum means the list overflows, without which the end and the start would be
    // the same place.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()); // opens at the end

    ASSERT_TRUE(grow());
    EXPECT_EQ(bar->value(), bar->maximum()); // follows

    // 10 is below the maximum, so the list is no longer at its end.
    bar->setValue(10); // the agent scrolls up
    ASSERT_TRUE(grow());
    EXPECT_EQ(bar->value(), 10); // stays where the agent is reading

    // Returning to the end turns following back on.
    bar->setValue(bar->maximum()); // back at the end
    ASSERT_TRUE(grow());
    EXPECT_EQ(bar->value(), bar->maximum());
}

} // namespace
} // namespace bv::toolkit::test

namespace bv::toolkit::test {
namespace {

// with_memo's digest lets the renderer skip a subtree whose digest is unchanged, even if its
// content changed. A theme change overrides the skip.
TEST(Reconcile, ASubtreeWithAnUnchangedDigestIsSkippedUntilTheThemeChanges) {
    gui_app();
    TestProgram program;
    std::string text = "one";
    // Only Press raises the digest. The test also sets it by hand to make the skipped cases.
    std::uint64_t digest = 1;
    program.on_update = [&](const Payload& m) {
        if (const auto* r = m.get<Relabel>()) text = r->text;
        if (m.get<Press>()) ++digest;
        // Switching the window theme is how a theme change reaches the renderer here.
        if (m.get<Send>()) program.window_theme = dark_theme();
        return Task::none();
    };
    program.on_view = [&] {
        return Element(Column{.children = {Element(Text{.content = text})
                                               .with_key("row")
                                               .with_id("label")
                                               .with_memo(digest)}});
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    auto* label = runtime.find_as<QLabel>("label");
    ASSERT_NE(label, nullptr);
    // Posts any message and waits for exactly one more render pass.
    auto rendered = [&](auto message) {
        const std::size_t renders = runtime.renders();
        runtime.post(message);
        return runtime.process_until([&] { return runtime.renders() > renders; });
    };
    // Texts are plain: markup shows as typed.
    ASSERT_TRUE(rendered(Press{}));
    // This keeps digest 2, so the label stays at "one" until the next Press raises the digest to
    // 3.
    ASSERT_TRUE(rendered(Relabel{"<b>bold?</b> <img src=x>"}));
    ASSERT_TRUE(rendered(Press{}));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>bold?</b> <img src=x>");
    // 1 differs from the last rendered 3, so the next render counts as changed and shows "one".
    digest = 1;
    ASSERT_TRUE(rendered(Relabel{"one"}));
    // The digest claims nothing changed, so nothing is touched (the view lied on purpose).
    ASSERT_TRUE(rendered(Relabel{"two"}));
    EXPECT_EQ(label->text(), "one");
    // The digest is already 1, so the Press below takes it to 2.
    digest = 1;
    ASSERT_TRUE(rendered(Press{})); // a new digest
    EXPECT_EQ(label->text(), "two");
    // The digest stays 2, so this render is skipped and the label keeps "two".
    ASSERT_TRUE(rendered(Relabel{"three"}));
    EXPECT_EQ(label->text(), "two");
    ASSERT_TRUE(rendered(Send{})); // another theme: styles must be evaluated again
    EXPECT_EQ(label->text(), "three");
}

} // namespace
} // namespace bv::toolkit::test

namespace bv::toolkit::test {
namespace {

// New text for the lazy item whose key matches.
struct Retext {
    std::string key, text;
    friend bool operator==(const Retext&, const Retext&) = default;
};
// Makes the item whose key matches build a button instead of a text.
struct MakeButton {
    std::string key;
    friend bool operator==(const MakeButton&, const MakeButton&) = default;
};
// Changes nothing in the state; the update falls through every branch.
struct Nothing {
    friend bool operator==(const Nothing&, const Nothing&) = default;
};

struct LazyItem {
    std::string key, text;
    bool button = false;
};

// A list of lazy rows, each built by `row` (which counts its calls), under a centring box whose
// only child is lazy too.
struct LazyList {
    std::vector<LazyItem> items{{"a", "one"}, {"b", "two"}, {"c", "three"}};
    std::string boxed = "mid";
    // Counts calls to row only; the boxed builder is not counted.
    int builds = 0;

    Element view() {
        const auto row = [this](const LazyItem& item) -> Element {
            ++builds;
            if (item.button) return Button{.child = Text{.content = item.text}};
            return Text{.content = item.text};
        };
        std::vector<Element> rows;
        for (const LazyItem& item : items) {
            // The text hash is doubled and the button flag is added, so the same text gives an
            // even digest as text and an odd one as a button. For a hash h, that is 2h against 2h
            // + 1, wrapping in 64 bits.
            const std::uint64_t digest = std::hash<std::string>()(item.text) * 2 + item.button;
            // row runs only when the renderer needs the element, and the build counts check
            // exactly when that is.
            rows.push_back(lazy(digest, row, item).with_key(item.key).with_id("row-" + item.key));
        }
        // The boxed lazy text sits in a 300 px wide container, centred on x.
        rows.push_back(Container{.child = lazy(
                                     std::hash<std::string>()(boxed),
                                     [](const std::string& text) {
                                         return Element(Text{.content = text}).with_id("boxed");
                                     },
                                     boxed),
                                 .width = Length::fixed(300),
                                 .align_x = Align::Center});
        return Column{.children = std::move(rows), .spacing = 4};
    }
};

TEST(Reconcile, LazyRowsAreBuiltOnlyWhenNewChangedOrRestyled) {
    gui_app();
    TestProgram program;
    LazyList list;
    program.on_update = [&](const Payload& m) {
        if (const auto* r = m.get<Retext>()) {
            for (auto& item : list.items)
                if (item.key == r->key) item.text = r->text;
        } else if (const auto* o = m.get<Order>()) {
            std::vector<LazyItem> items;
            for (const auto& key : o->keys) {
                for (const auto& item : list.items)
                    if (item.key == key) items.push_back(item);
            }
            list.items = std::move(items);
        } else if (const auto* b = m.get<MakeButton>()) {
            for (auto& item : list.items)
                if (item.key == b->key) item.button = true;
        } else if (m.get<Send>()) {
            program.window_theme = dark_theme();
        }
        return Task::none();
    };
    program.on_view = [&] { return list.view(); };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    runtime.process_events();
    // The first render builds each of the three rows once.
    EXPECT_EQ(list.builds, 3);
    // QPointer shows whether a row's widget is deleted later.
    std::map<std::string, QPointer<QWidget>> first;
    for (const char* key : {"a", "b", "c"})
        first[key] = runtime.find(std::string("row-") + key);
    auto* b = runtime.find_as<QLabel>("row-b");
    ASSERT_TRUE(b && first["a"] && first["c"]);
    EXPECT_EQ(b->text(), "two");
    // The boxed lazy text is centred: its size was known only once it was built.
    auto* boxed = runtime.find_as<QLabel>("boxed");
    ASSERT_NE(boxed, nullptr);
    EXPECT_GT(boxed->x(), 0);
    // The box centre is 300 / 2 = 150, and the slack of 1 allows for rounding when the width is
    // odd.
    EXPECT_NEAR(boxed->x() + boxed->width() / 2, 150, 1);

    auto rendered = [&](Payload message) {
        const std::size_t renders = runtime.renders();
        runtime.post(std::move(message));
        return runtime.process_until([&] { return runtime.renders() > renders; });
    };
    struct Step {
        const char* name;
        Payload message;
        int builds; // rows built by the step
    };
    // Only a changed digest rebuilds: a retext builds one row, no change builds none, and a move
    // builds none.
    const Step steps[] = {
        {"one row changes", Retext{"b", "TWO"}, 1},
        {"nothing changes", Nothing{}, 0},
        {"rows move", Order{{"c", "a", "b"}}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = list.builds;
        ASSERT_TRUE(rendered(step.message));
        EXPECT_EQ(list.builds - before, step.builds);
        for (const char* key : {"a", "b", "c"})
            EXPECT_EQ(runtime.find(std::string("row-") + key), first[key]) << key;
    }
    runtime.process_events();
    EXPECT_EQ(b->text(), "TWO");
    // After the order c, a, b, the kept widgets stand in that order from the top down.
    EXPECT_LT(first["c"]->y(), first["a"]->y());
    EXPECT_LT(first["a"]->y(), first["b"]->y());

    // A row that now builds another kind of element gets a new widget.
    int before = list.builds;
    ASSERT_TRUE(rendered(MakeButton{"a"}));
    EXPECT_EQ(list.builds - before, 1);
    // The button digest is odd, so the row was rebuilt, and the new kind replaced the old label.
    EXPECT_TRUE(first["a"].isNull());
    EXPECT_NE(runtime.find_as<QAbstractButton>("row-a"), nullptr);

    // Another theme: every style must be worked out again, so every lazy part is built.
    before = list.builds;
    ASSERT_TRUE(rendered(Send{}));
    // Three builds, one for each row; the boxed text is rebuilt too, but builds does not count it.
    EXPECT_EQ(list.builds - before, 3);
}

// Both elements carry digest 42. Swapping a lazy element for a plain one must still update the
// widget.
TEST(Reconcile, APlainElementTakesOverFromALazyOneWithTheSameDigest) {
    gui_app();
    TestProgram program;
    bool plain = false;
    const std::uint64_t digest = 42;
    program.on_update = [&](const Payload&) {
        plain = true;
        return Task::none();
    };
    program.on_view = [&] {
        // Only the first view is lazy; after any message the view is plain with the same memo
        // digest.
        Element slot = plain ? Element(Text{.content = "plain"}).with_memo(digest)
                             : lazy(digest, [] { return Element(Text{.content = "lazy"}); });
        return Element(Column{.children = {std::move(slot).with_key("k").with_id("slot")}});
    };
    Runtime runtime(program, no_command);
    runtime.start(Task::none());
    auto* label = runtime.find_as<QLabel>("slot");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "lazy");
    const std::size_t renders = runtime.renders();
    runtime.post(Press{});
    ASSERT_TRUE(runtime.process_until([&] { return runtime.renders() > renders; }));
    // The same kind is updated in place; the equal digests of the two do not hide the change.
    EXPECT_EQ(runtime.find("slot"), label);
    EXPECT_EQ(label->text(), "plain");
}

// Drives the Renderer directly, with no program or runtime. After each render, Tab must move
// through the buttons in the order they are shown.
TEST(Reconcile, TabFollowsTheOrderShownAfterChildrenMoveOrAreReplaced) {
    gui_app();
    QWidget host;
    host.resize(360, 300);
    // The renderer's message callback discards every payload, since no press matters here.
    qt::Renderer renderer(&host, [](Payload) {});
    // Each name a button, but "-" a text in its place.
    const auto row = [](const std::vector<std::string>& names) {
        Row row{.spacing = 4};
        for (const auto& name : names) {
            if (name == "-") {
                // The text's key is "gap" and it has no id, so Tab skips it and replacing it
                // counts as a change of kind.
                row.children.push_back(Element(Text{.content = "gap"}).with_key("gap"));
            } else {
                row.children.push_back(
                    Element(Button{.child = Text{.content = name}, .on_press = Payload(name)})
                        .with_id(name)
                        .with_key(name));
            }
        }
        return Element(std::move(row));
    };
    struct Case {
        const char* name;
        std::vector<std::string> shown;
    };
    // Each case renders over the widgets the previous case left, so "moved" and "replaced" refer
    // to that earlier render.
    const Case cases[] = {
        {"first", {"a", "-", "c", "d"}},
        {"a text replaced by a new button", {"a", "b", "c", "d"}},
        {"kept buttons moved", {"d", "b", "a", "c"}},
        {"a new button first", {"e", "d", "b", "a", "c"}},
    };
    host.show();
    host.activateWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.render(row(c.shown), light_theme());
        QApplication::processEvents();
        std::vector<std::string> buttons;
        for (const auto& name : c.shown)
            if (name != "-") buttons.push_back(name);
        ASSERT_FALSE(buttons.empty());
        // findChild looks the first button up by object name, which here is its id, and focus
        // starts on it.
        host.findChild<QWidget*>(QString::fromStdString(buttons.front()))
            ->setFocus(Qt::TabFocusReason);
        // Each forward Tab must land on the next button in the order shown.
        for (std::size_t i = 1; i < buttons.size(); ++i)
            EXPECT_EQ(tab(true), buttons[i]) << "forward from " << buttons[i - 1];
        // Going backward from the last button must retrace the same order down to the first.
        for (std::size_t i = buttons.size() - 1; i > 0; --i)
            EXPECT_EQ(tab(false), buttons[i - 1]) << "backward from " << buttons[i];
    }
}

} // namespace
} // namespace bv::toolkit::test
