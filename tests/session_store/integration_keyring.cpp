// Against a real GNOME keyring on a private session bus (see keychain_env.sh).

#include "keychain_test.hpp"
#include "session_store/session_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bv::session_store {
namespace {

// Registers the application environment, so a QCoreApplication exists before the first test runs
// and is destroyed after the last one.
const auto* const app = testing::AddGlobalTestEnvironment(new test::QtApplication);

class KeyringStore : public testing::Test {
protected:
    void SetUp() override {
        // The assertion stops a test before it starts if no keychain is reachable; clearing then
        // makes every test start with no stored item.
        ASSERT_TRUE(test::on_worker([] { return entry().has_value(); }));
        test::on_worker(clear);
    }

    // The item's secret as the keychain holds it, bypassing the blank check of `load`.
    static std::expected<std::string, std::string> raw() {
        // Fails with the keychain's error text when there is no item, which is how the tests below
        // tell a deleted item from a blank one.
        return test::on_worker([] { return entry()->read(); });
    }
};

TEST_F(KeyringStore, StoredTokenComesBackAndIsReplacedByTheNextOne) {
    // Capture starts before the first store, so a line printed for either the store or the
    // replacement fails the test.
    testing::internal::CaptureStderr();
    // Non-ASCII characters check that UTF-8 text comes back byte for byte.
    test::on_worker([] { store("tok-\u00E9\u4E2D-1"); });
    EXPECT_EQ(test::on_worker(load), "tok-\u00E9\u4E2D-1");
    test::on_worker([] { store("tok-2"); });
    EXPECT_EQ(test::on_worker(load), "tok-2");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(KeyringStore, SecretsAreGivenAsStoredOrNotAtAll) {
    struct Case {
        const char* name;
        std::string secret;
        std::optional<std::string> loaded;
    };
    const std::vector<Case> cases{
        {"blanks around the token are kept", "  tok-3 \t", "  tok-3 \t"},
        {"blanks inside the token are kept", "a b", "a b"},
        {"only blanks", "   ", std::nullopt},
        {"only line breaks", "\n\r\n", std::nullopt},
        {"only Unicode spaces", "\u00A0\u3000\u2028", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each store replaces the previous case's item: load gives nothing for blank secrets,
        // while raw still shows the exact bytes written.
        test::on_worker([&] { store(c.secret); });
        EXPECT_EQ(test::on_worker(load), c.loaded);
        // A blank secret is not deleted by reading it.
        const auto held = raw();
        ASSERT_TRUE(held.has_value()) << held.error();
        EXPECT_EQ(*held, c.secret);
    }
}

TEST_F(KeyringStore, NothingStoredGivesNone) {
    EXPECT_EQ(test::on_worker(load), std::nullopt);
    // No item at all: raw reports an error instead of an empty string.
    EXPECT_FALSE(raw().has_value());
}

TEST_F(KeyringStore, ClearRemovesTheItemAndIsSilentWhenThereIsNone) {
    test::on_worker([] { store("tok-4"); });
    // Capture starts after the store, so only the two clears are checked, the second of them with
    // nothing to delete.
    testing::internal::CaptureStderr();
    test::on_worker(clear);
    EXPECT_EQ(test::on_worker(load), std::nullopt);
    EXPECT_FALSE(raw().has_value());
    test::on_worker(clear);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    test::on_worker([] { store("tok-5"); });
    EXPECT_EQ(test::on_worker(load), "tok-5");
}

TEST_F(KeyringStore, CallsFromManyThreadsAtOnceAllFinish) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 8; ++i)
        tokens.push_back("tok-parallel-" + std::to_string(i));
    std::vector<std::future<std::optional<std::string>>> loads;
    for (const auto& token : tokens)
        loads.push_back(std::async(std::launch::async, [&token] {
            store(token);
            return load();
        }));
    for (auto& loaded : loads) {
        // A call stuck on the bus fails here after 20 s instead of hanging the run.
        ASSERT_EQ(loaded.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const auto value = loaded.get();
        ASSERT_TRUE(value.has_value());
        EXPECT_NE(std::find(tokens.begin(), tokens.end(), *value), tokens.end()) << *value;
    }
}

TEST_F(KeyringStore, WorksFromTheMainThreadToo) {
    // Called directly on the test's main thread, where the application object was created.
    store("tok-main");
    EXPECT_EQ(load(), "tok-main");
    clear();
    EXPECT_EQ(load(), std::nullopt);
}

} // namespace
} // namespace bv::session_store
