// The system appearance from the settings portal, against a stand-in portal on a private
// session bus (the test runs inside dbus-run-session).

#include "gui_support.hpp"

#include <QProcess>

#include <gtest/gtest.h>

namespace bv::toolkit::test {
namespace {

// Tags each appearance with its source: true for the subscription's change stream, false for the
// one-off query; the defaulted equality lets whole payloads be compared.
struct Seen {
    Appearance appearance = Appearance::Unknown;
    bool from_stream = false;
    friend bool operator==(const Seen&, const Seen&) = default;
};

TEST(Appearance, IsAskedOfThePortalAndFollowsItsChanges) {
    gui_app();
    QProcess portal;
    portal.start(BV_PORTAL_STAND_IN, {});
    ASSERT_TRUE(portal.waitForReadyRead(10000));
    ASSERT_EQ(portal.readLine().trimmed(), "ready");

    TestProgram program;
    program.on_subscriptions = [] {
        return std::vector<Subscription>{Subscription::appearance([](Appearance a) {
            return Payload(Seen{a, true});
        })};
    };
    Action query;
    query.kind = Action::Kind::QueryAppearance;
    query.on_appearance = [](Appearance a) { return Payload(Seen{a, false}); };
    Runtime runtime(program, no_command);
    runtime.start(Task::act(query));
    ASSERT_TRUE(runtime.process_until([&] { return program.count<Seen>() == 1; }));
    EXPECT_EQ(program.received.back(), Payload(Seen{Appearance::Dark, false}));

    struct Case {
        const char* line;
        Appearance expected;
    };
    for (const Case& c : {Case{"light", Appearance::Light}, Case{"dark", Appearance::Dark}}) {
        SCOPED_TRACE(c.line);
        // Counting before each write makes the wait below stop at exactly one new report.
        const std::size_t before = program.count<Seen>();
        portal.write((std::string(c.line) + "\n").c_str());
        ASSERT_TRUE(portal.waitForReadyRead(5000));
        ASSERT_EQ(portal.readLine().trimmed(), "sent");
        ASSERT_TRUE(runtime.process_until([&] { return program.count<Seen>() == before + 1; }));
        EXPECT_EQ(program.received.back(), Payload(Seen{c.expected, true}));
    }
    portal.closeWriteChannel();
    portal.waitForFinished(5000);
}

} // namespace
} // namespace bv::toolkit::test
