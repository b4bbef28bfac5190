// What the views and the core ask of the records: names, links, sender kinds, finding a message.

#include "api/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bv::api {
namespace {

// The name comes from display name, then user name, then e-mail, taking the first that is
// non-blank once trimmed. Trimming also removes non-ASCII spaces but keeps inner ones. The id is
// set to show that it is never used as a fallback, so all-blank input gives none.
TEST(VisitorName, FirstNonBlankCandidateTrimmed) {
    struct Case {
        const char* name;
        OptText display, user, email;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"display name first", "Bea", "bea", "b@x", "Bea"},
        {"blank display name, user name trimmed", "  ", " Bea Lee ", {}, "Bea Lee"},
        {"empty display name counts as absent", "", {}, "b@x", "b@x"},
        {"e-mail alone, trimmed", {}, {}, "\t b@x \n", "b@x"},
        {"no-break and ideographic spaces trimmed",
         "\xC2\xA0"
         "Bea\xE3\x80\x80",
         {},
         {},
         "Bea"},
        {"all blank", " ", "\n", "\xE2\x80\x83", {}},
        {"all absent", {}, {}, {}, {}},
        {"inner white space kept", "A  B", {}, {}, "A  B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Visitor v;
        v.id = "never-used";
        v.display_name = c.display;
        v.user_name = c.user;
        v.user_email = c.email;
        EXPECT_EQ(v.name(), c.expected);
    }
}

TEST(AttachmentLink, FirstHttpsCandidateTrimmed) {
    struct Case {
        const char* name;
        OptText download, url;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"download link first", "https://d/1", "https://u/1", "https://d/1"},
        {"plain http download, https url between blanks", "http://d/1", "  https://u/1 \n",
         "https://u/1"},
        {"scheme in capitals refused", "HTTPS://d/1", {}, {}},
        {"blank download link, no url", "   ", {}, {}},
        {"scheme alone is accepted", "https://", {}, "https://"},
        {"too short", "https:/", {}, {}},
        {"other scheme", "ftp://x", "javascript:alert(1)", {}},
        {"neither present", {}, {}, {}},
        {"refused download does not stop url", "file:///etc/passwd", "https://u", "https://u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attachment a;
        a.download_url = c.download;
        a.url = c.url;
        EXPECT_EQ(a.link(), c.expected);
    }
}

// The original name comes before the file name, each trimmed. When both are blank or absent the
// result is the fixed text "file".
TEST(AttachmentName, FirstNonBlankCandidateTrimmedElseFile) {
    struct Case {
        const char* name;
        OptText original, filename;
        std::string expected;
    };
    const Case cases[] = {
        {"original name first", "Report.pdf", "r-123.pdf", "Report.pdf"},
        {"blank original name, file name trimmed", "  ", "  r.pdf ", "r.pdf"},
        {"neither present", {}, {}, "file"},
        {"both blank", "", "\t", "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attachment a;
        a.id = "id";
        a.original_name = c.original;
        a.filename = c.filename;
        EXPECT_EQ(a.name(), c.expected);
    }
}

// The sender id must match one fixed id exactly, case and blanks included, and it then makes the
// message both assistant and team whatever the sender type. Otherwise the sender type is matched
// without trimming and ignoring ASCII case only: "ai" counts for both, and "agent" counts for team
// alone.
TEST(MessageSenderKinds, AssistantAndTeam) {
    struct Case {
        const char* name;
        const char* sender_type;
        OptText sender_id;
        bool assistant, team;
    };
    const Case cases[] = {
        {"draftsmith whatever the type", "VISITOR", "draftsmith", true, true},
        {"draftsmith with a trailing blank", "VISITOR", "draftsmith ", false, false},
        {"draftsmith in capitals", "", "Draftsmith", false, false},
        {"AI in lower case", "ai", {}, true, true},
        {"AI mixed case", "aI", {}, true, true},
        {"AI with a leading blank", " AI", {}, false, false},
        {"agent in lower case", "agent", {}, false, true},
        {"AGENT with a trailing blank", "AGENT ", {}, false, false},
        {"AGENT with a trailing blank from the assistant", "AGENT ", "draftsmith", true, true},
        {"visitor", "VISITOR", "v1", false, false},
        {"empty", "", {}, false, false},
        {"agent with a non-ASCII letter", "AGENT\xC4\xB0", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Message m;
        m.sender_type = c.sender_type;
        m.sender_id = c.sender_id;
        EXPECT_EQ(m.is_assistant(), c.assistant);
        EXPECT_EQ(m.is_team(), c.team);
    }
}

// The label is the trimmed name, else the trimmed e-mail. The id is never used, so a name and
// e-mail that are both blank give none.
TEST(PersonLabel, NameThenEmailNeverId) {
    EXPECT_EQ((Person{"u1", " ", " ada@x "}.label()), "ada@x");
    EXPECT_EQ((Person{"u1", " Ada ", "ada@x"}.label()), "Ada");
    EXPECT_EQ((Person{"u1", {}, {}}.label()), std::nullopt);
    EXPECT_EQ((Person{"u1", "", "\n"}.label()), std::nullopt);
}

// The index of the first element whose id matches byte for byte is returned. With two "m1"
// entries, index 1 wins, and an empty id is findable too. A change of case or a trailing blank
// finds nothing, as does an empty list.
TEST(FindMessage, ExactBytesFirstMatch) {
    std::vector<Message> messages(4);
    messages[0].id = "a";
    messages[1].id = "m1";
    messages[2].id = "m1";
    messages[3].id = "";
    EXPECT_EQ(find_message(messages, "m1"), 1u);
    EXPECT_EQ(find_message(messages, "a"), 0u);
    EXPECT_EQ(find_message(messages, ""), 3u);
    EXPECT_EQ(find_message(messages, "M1"), std::nullopt);
    EXPECT_EQ(find_message(messages, "m1 "), std::nullopt);
    EXPECT_EQ(find_message({}, "a"), std::nullopt);
}

} // namespace
} // namespace bv::api
