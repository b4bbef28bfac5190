// The locale the program starts with, as the system's environment names it.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

namespace bv::toolkit::test {
namespace {

// The locale is read when the program starts, so each case runs the probe as a separate process
// with an environment built for it.
TEST(SystemLocale, ComesFromTheEnvironmentAndIsEmptyWhenNoneIsNamed) {
    struct Case {
        const char* name;
        const char* lc_all;
        const char* lang;
        std::string expect; // what the locale begins with; empty: exactly empty
    };
    const Case cases[] = {
        {"LC_ALL with a region", "tr_TR.UTF-8", nullptr, "tr_TR"},
        {"LANG only", nullptr, "de_AT.UTF-8", "de_AT"},
        {"LC_ALL over LANG", "es_ES.UTF-8", "de_DE.UTF-8", "es_ES"},
        {"the C locale", "C", nullptr, ""},
        {"none at all", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Every locale variable is removed first, so the machine's own settings cannot leak into a
        // case.
        for (const char* name :
             {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LC_CTYPE", "LANG", "LANGUAGE"}) {
            env.remove(name);
        }
        if (c.lc_all) env.insert("LC_ALL", c.lc_all);
        if (c.lang) env.insert("LANG", c.lang);
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(BV_START_PROBE, {"--locale"});
        // The probe is given up to 30 seconds to finish.
        ASSERT_TRUE(probe.waitForFinished(30000));
        ASSERT_EQ(probe.exitCode(), 0);
        // trimmed drops the trailing newline from the output.
        const std::string locale = probe.readAllStandardOutput().trimmed().toStdString();
        // An expectation of a region is checked as a prefix, so any encoding suffix is allowed; an
        // empty expectation must match exactly.
        if (c.expect.empty()) {
            EXPECT_EQ(locale, "");
        } else {
            EXPECT_TRUE(locale.starts_with(c.expect)) << locale;
        }
    }
}

} // namespace
} // namespace bv::toolkit::test
