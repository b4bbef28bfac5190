// The note of a sign-out whose token the keychain kept, in the program's settings under
// XDG_CONFIG_HOME (a temporary directory: keychain_env.sh).

#include "session_store/sign_out_mark.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bv::session_store {
namespace {

TEST(SignOutMark, IsKeptInTheProgramsSettingsUntilTakenAway) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr) << "run inside keychain_env.sh";
    const auto file = std::filesystem::path(config) / "Orvane" / "Brambleview.conf";

    EXPECT_FALSE(signed_out()) << "no settings yet: no note";
    ASSERT_TRUE(set_signed_out(true));
    EXPECT_TRUE(signed_out());
    ASSERT_TRUE(std::filesystem::exists(file));
    std::stringstream written;
    written << std::ifstream(file).rdbuf();
    EXPECT_NE(written.str().find("signed_out=true"), std::string::npos) << written.str();

    EXPECT_TRUE(set_signed_out(true)) << "noting it twice is the same note";
    ASSERT_TRUE(set_signed_out(false));
    EXPECT_FALSE(signed_out());
    EXPECT_TRUE(set_signed_out(false));
}

} // namespace
} // namespace bv::session_store
