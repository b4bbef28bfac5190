#pragma once
// List answers shaped the way a misbehaving service or a hostile visitor shapes them: a visitor
// name of many megabytes, far more rows than were asked for. Built as text directly, so that
// making a body of tens of megabytes costs the test little time and one copy of memory.

#include <cstddef>
#include <string>

namespace bv::faults {

// The time of every row's last message.
inline constexpr const char* row_time = "2026-03-01T09:29:00Z";

// The name of the visitor of row `i` in an answer without a long name.
inline std::string visitor_name(std::size_t i) {
    return "Visitor " + std::to_string(i);
}

// The envelope of a list answer of `rows` rows, each with a visitor, a site and a last message.
// When `long_name` is above 0, row 0's visitor is named with that many bytes: "Long" and then
// letters, no blank anywhere, so nothing of it can be trimmed away.
inline std::string list_answer(std::size_t rows, std::size_t long_name = 0) {
    std::string body;
    body.reserve(rows * 330 + long_name + 200);
    body += R"({"success":true,"data":{"conversations":[)";
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) body += ',';
        const auto n = std::to_string(i);
        body += R"({"id":"c)" + n + R"(","status":"ACTIVE","updatedAt":"2026-03-01T09:30:00Z",)";
        body += R"("visitor":{"id":"v)" + n + R"(","displayName":")";
        if (i == 0 && long_name > 0) {
            body += "Long";
            for (std::size_t k = 4; k < long_name; ++k)
                body += static_cast<char>('a' + k % 26);
        } else {
            body += visitor_name(i);
        }
        body += R"(","isOnline":)";
        body += i % 2 == 0 ? "true" : "false";
        body += R"(,"site":{"name":"shop-)" + n + R"(.example"}},)";
        body += R"("lastMessage":{"content":"Hello, is anyone there about order )" + n +
                R"(?","createdAt":")" + row_time + R"(","senderType":"VISITOR"},)";
        body += R"("unreadCount":)" + std::to_string(i % 4) + "}";
    }
    const auto count = std::to_string(rows);
    body += R"(],"counts":{"total":)" + count + R"(,"active":)" + count +
            R"(,"waiting":0,"closed":0}}})";
    return body;
}

} // namespace bv::faults
