// The conversation list: ConversationsPage, Counts and the rows with their visitor, site, agent
// and last message.

#include "api/reader.hpp"

#include "payloads.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bv::api {
namespace {

using test::envelope;
using test::ids;

// This wraps the data text in the test envelope and reads it as a ConversationsPage. An empty
// optional means the whole page failed.
std::optional<ConversationsPage> page(const std::string& data) {
    return read_payload<ConversationsPage>(envelope(data));
}

// With no conversations and no counts, the page compares equal to a default-constructed one, that
// is, no rows and every count zero.
TEST(ConversationsPage, EmptyObjectIsAnEmptyPage) {
    auto p = page("{}");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, ConversationsPage{});
}

// The unknown "tags" key is ignored. The site name keeps its surrounding blanks, because reading
// does not trim. The summary slots run id, status, updatedAt, visitor, agent, last message and
// unreadCount.
TEST(ConversationsPage, ReadsAFullRow) {
    auto p = page(R"({
        "conversations": [{
            "id": "c1", "status": "ACTIVE", "updatedAt": "2024-05-01T10:00:00Z",
            "visitor": {"id": "v1", "displayName": "Bea", "userName": "bea", "userEmail": "b@x",
                        "isOnline": true, "country": "DE", "city": "Köln",
                        "currentUrl": "https://shop/", "site": {"name": " Shop "}},
            "assignedAgent": {"id": "a1", "name": "Ada"},
            "lastMessage": {"content": "hi", "createdAt": "2024-05-01T09:59:00Z",
                            "senderType": "VISITOR"},
            "unreadCount": 3, "tags": ["x"]
        }],
        "counts": {"total": 9, "active": 4, "waiting": 3, "closed": 2}
    })");
    ASSERT_TRUE(p);
    ConversationSummary row{"c1",
                            "ACTIVE",
                            "2024-05-01T10:00:00Z",
                            Visitor{"v1", "Bea", "bea", "b@x", true, "DE", "K\xC3\xB6ln",
                                    "https://shop/", Site{" Shop "}},
                            AgentRef{"a1", "Ada"},
                            LastMessage{"hi", "2024-05-01T09:59:00Z", "VISITOR"},
                            3};
    EXPECT_EQ(*p, (ConversationsPage{{row}, Counts{9, 4, 3, 2}}));
}

// A missing status reads as "" and a missing unreadCount as 0. Missing counts leave every count
// zero.
TEST(ConversationsPage, RowWithOnlyAnIdTakesTheDefaults) {
    auto p = page(R"({"conversations":[{"id":"c"}]})");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->conversations.size(), 1u);
    EXPECT_EQ(p->conversations[0], (ConversationSummary{"c", "", {}, {}, {}, {}, 0}));
    EXPECT_EQ(p->counts, Counts{});
}

// Each case is the middle of three rows; the first and the last always read.
TEST(ConversationsPage, DropsFailingRowsAndKeepsTheOrder) {
    // A row must be an object with a string id. The unreadCount must be a plain non-negative
    // integer literal that fits in 32 bits. So 4294967295 is kept, while 4294967296, 2.0 and 1e1
    // drop the row. Visitor, agent, last message and site may be null, but their fields may not
    // have the wrong type. A repeated key inside a row takes the last value, so {"id":5,"id":"b"}
    // reads as id "b".
    struct Case {
        const char* name;
        const char* row;
        bool kept;
    };
    const Case cases[] = {
        {"plain row", R"({"id":"b"})", true},
        {"null", "null", false},
        {"a text", R"("b")", false},
        {"a number", "2", false},
        {"a flag", "true", false},
        {"a list", R"([{"id":"b"}])", false},
        {"no id", R"({"status":"ACTIVE"})", false},
        {"id null", R"({"id":null})", false},
        {"id as number", R"({"id":2})", false},
        {"status null", R"({"id":"b","status":null})", false},
        {"status as number", R"({"id":"b","status":1})", false},
        {"unreadCount -1", R"({"id":"b","unreadCount":-1})", false},
        {"unreadCount 2.0", R"({"id":"b","unreadCount":2.0})", false},
        {"unreadCount 1e1", R"({"id":"b","unreadCount":1e1})", false},
        {"unreadCount above u32", R"({"id":"b","unreadCount":4294967296})", false},
        {"unreadCount u32 max", R"({"id":"b","unreadCount":4294967295})", true},
        {"unreadCount null", R"({"id":"b","unreadCount":null})", false},
        {"unreadCount as text", R"({"id":"b","unreadCount":"1"})", false},
        {"updatedAt as number", R"({"id":"b","updatedAt":1})", false},
        {"visitor null", R"({"id":"b","visitor":null})", true},
        {"agent null", R"({"id":"b","assignedAgent":null})", true},
        {"last message null", R"({"id":"b","lastMessage":null})", true},
        {"site null", R"({"id":"b","visitor":{"site":null}})", true},
        {"visitor as text", R"({"id":"b","visitor":"v"})", false},
        {"agent as number", R"({"id":"b","assignedAgent":1})", false},
        {"last message as flag", R"({"id":"b","lastMessage":false})", false},
        {"site as text", R"({"id":"b","visitor":{"site":"s"}})", false},
        {"last message content null", R"({"id":"b","lastMessage":{"content":null}})", false},
        {"last message content number", R"({"id":"b","lastMessage":{"content":1}})", false},
        {"isOnline null", R"({"id":"b","visitor":{"isOnline":null}})", false},
        {"isOnline as text", R"({"id":"b","visitor":{"isOnline":"true"}})", false},
        {"isOnline as number", R"({"id":"b","visitor":{"isOnline":1}})", false},
        {"visitor name as list", R"({"id":"b","visitor":{"displayName":[]}})", false},
        {"site name as object", R"({"id":"b","visitor":{"site":{"name":{}}}})", false},
        {"agent id as number", R"({"id":"b","assignedAgent":{"id":5}})", false},
        {"sender type as flag", R"({"id":"b","lastMessage":{"senderType":true}})", false},
        {"repeated id takes the last", R"({"id":5,"id":"b"})", true},
        {"repeated isOnline takes the last",
         R"({"id":"b","visitor":{"isOnline":null,"isOnline":true}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts are given with total 1 so that each case also shows a dropped row leaving the
        // page's counts intact.
        auto p = page(std::string(R"({"conversations":[{"id":"a"},)") + c.row +
                      R"(,{"id":"c"}],"counts":{"total":1}})");
        ASSERT_TRUE(p) << c.row;
        EXPECT_EQ(ids(p->conversations), c.kept ? (std::vector<std::string>{"a", "b", "c"})
                                                : (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(p->counts.total, 1u);
    }
}

// Rows are not merged by id: both rows are kept, in the order sent.
TEST(ConversationsPage, RepeatedIdsAreAllKept) {
    auto p = page(R"({"conversations":[{"id":"x","status":"A"},{"id":"x","status":"B"}]})");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->conversations.size(), 2u);
    EXPECT_EQ(p->conversations[0].status, "A");
    EXPECT_EQ(p->conversations[1].status, "B");
}

// A row keeps its visitor, agent and last message apart from itself; a copy of it (the views and
// the core copy rows) must still own all of it.
TEST(ConversationsPage, ACopiedRowOwnsWhatItHolds) {
    const auto p = page(R"({"conversations":[{"id":"c","status":"ACTIVE","updatedAt":"t",
        "visitor":{"displayName":"Bea","site":{"name":"Shop"}},"assignedAgent":{"name":"Ada"},
        "lastMessage":{"content":"hi"}}]})");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->conversations.size(), 1u);
    const auto& row = p->conversations[0];
    // The visitor's site, the agent and the last message are each changed or reset on the copy
    // only. The original row must keep every value.
    auto copy = row;
    EXPECT_EQ(copy, row);
    copy.status = "CLOSED";
    *copy.updated_at = "u";
    copy.visitor->site->name = "Other";
    copy.assigned_agent.reset();
    copy.last_message->content = "bye";
    EXPECT_EQ(row.status, "ACTIVE");
    EXPECT_EQ(row.updated_at, std::string("t"));
    EXPECT_EQ(row.visitor->site->name, "Shop");
    ASSERT_TRUE(row.assigned_agent);
    EXPECT_EQ(row.assigned_agent->name, "Ada");
    EXPECT_EQ(row.last_message->content, "hi");
    EXPECT_NE(copy, row);
    copy = row;
    EXPECT_EQ(copy, row);
}

// A null conversations list is read as empty, but null counts fail. Counts follow the same integer
// rule as unreadCount. Any repeated page-level key fails, while a repeated key inside a row does
// not. A JSON syntax error anywhere fails the whole page, unlike a row that parses but does not
// fit, which is only dropped.
TEST(ConversationsPage, PageLevelCases) {
    struct Case {
        const char* name;
        const char* data;
        bool ok;
    };
    const Case cases[] = {
        {"conversations null", R"({"conversations":null,"counts":{"total":2}})", true},
        {"conversations empty", R"({"conversations":[]})", true},
        {"conversations true", R"({"conversations":true})", false},
        {"conversations a number", R"({"conversations":0})", false},
        {"conversations a text", R"({"conversations":"[]"})", false},
        {"conversations an object", R"({"conversations":{"id":"a"}})", false},
        {"counts empty", R"({"counts":{}})", true},
        {"counts null", R"({"counts":null})", false},
        {"counts a list", R"({"counts":[0,0,0,0]})", false},
        {"count null", R"({"counts":{"active":null}})", false},
        {"count as text", R"({"counts":{"active":"1"}})", false},
        {"count negative", R"({"counts":{"closed":-1}})", false},
        {"count fraction", R"({"counts":{"closed":3.0}})", false},
        {"count exponent", R"({"counts":{"closed":3e0}})", false},
        {"count too large", R"({"counts":{"closed":4294967296}})", false},
        {"counts repeated", R"({"counts":{},"counts":{}})", false},
        {"total repeated", R"({"counts":{"total":1,"total":1}})", false},
        {"conversations repeated", R"({"conversations":[],"conversations":[]})", false},
        {"visitor key repeated inside a row is fine",
         R"({"conversations":[{"id":"a","visitor":{"city":"x","city":"y"}}]})", true},
        {"syntax error inside a row fails the page", R"({"conversations":[{"id":"a",}]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page(c.data).has_value(), c.ok) << c.data;
    }
    // A null list still lets the counts be read, so total comes out as 2.
    EXPECT_EQ(page(R"({"conversations":null,"counts":{"total":2}})")->counts.total, 2u);
    // This answer text is passed directly, without the envelope helper. A data member that is null
    // fails the read even though success is true.
    EXPECT_FALSE(read_payload<ConversationsPage>(R"({"success":true,"data":null})"));
}

} // namespace
} // namespace bv::api
