#pragma once
// The base of the window tests that drive the whole program against the shared stand-in: every
// test starts on the demo inbox with nothing stored in the keychain, and finds here the steps most
// of them begin with.

#include "harness/program.hpp"
#include "harness/stand_in.hpp"
#include "session_store/session_store.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace bv::e2e {

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui_application();
        stand_in().reset();
        off_main_thread([] { session_store::clear(); });
    }

    static const Workspace* ws(const ProgramUnderTest& p) { return p.app().screen.workspace(); }

    // Signs in through the card and waits for the first list and the live channel, whose
    // connection reloads the list and the open thread, and shows in the screenshots.
    static void sign_in(ProgramUnderTest& p) {
        ASSERT_TRUE(p.until([&] { return p.on_sign_in(); }));
        ASSERT_TRUE(p.sign_in(StandIn::agent_email, stand_in().password()));
        ASSERT_TRUE(p.until([&] {
            return ws(p) && ws(p)->list_loaded && ws(p)->connection == ConnectionState::Live;
        }));
    }

    static void open(ProgramUnderTest& p, const std::string& id) {
        p.post(Message::OpenConversation{id});
        ASSERT_TRUE(p.until([&] { return ws(p)->detail && ws(p)->detail->id == id; }));
    }

    // The requests the stand-in logged for `path`, with `method` unless it is empty, oldest first.
    static std::vector<nlohmann::json> requests_to(const std::string& method,
                                                   const std::string& path) {
        std::vector<nlohmann::json> out;
        for (auto& r : stand_in().requests())
            if ((method.empty() || r["method"] == method) && r["path"] == path) out.push_back(r);
        return out;
    }

    // The seq of the request log's last entry: what is sent afterwards has a greater one.
    static long last_seq() {
        const auto log = stand_in().requests();
        return log.empty() ? 0 : log.back()["seq"].get<long>();
    }

    // "METHOD path" of each request logged after `since`, oldest first: a check on it prints
    // where everything went, so a request sent to the wrong place is named at once.
    static std::vector<std::string> sent_since(long since) {
        std::vector<std::string> out;
        for (auto& r : stand_in().requests(since))
            out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
        return out;
    }

    // Started by the first test that asks for it, and ended with the test program.
    static StandIn& stand_in() { return StandIn::shared(); }
};

} // namespace bv::e2e
