#pragma once
// The service's answers the benchmarks read: list pages and the messages of a long thread, built
// as the service writes them.

#include <cstddef>
#include <string>
#include <string_view>

namespace bv::bench {

// A list page of `rows` conversations; row 0's visitor name is `long_name_bytes` long when that
// is not 0 (a name from the public web), else every name is "Visitor <n>".
inline std::string list_body(int rows, std::size_t long_name_bytes = 0) {
    std::string out = R"({"success":true,"data":{"conversations":[)";
    for (int i = 0; i < rows; ++i) {
        if (i > 0) out += ',';
        const auto n = std::to_string(i);
        const std::string name =
            i == 0 && long_name_bytes > 0 ? std::string(long_name_bytes, 'N') : "Visitor " + n;
        out += R"({"id":"conv-)" + n +
               R"(","status":"ACTIVE","updatedAt":"2024-05-01T10:00:00Z",)"
               R"("visitor":{"id":"v-)" +
               n + R"(","displayName":")" + name + R"(","userEmail":"visitor)" + n +
               R"(@example.com","isOnline":true,"country":"DE","city":"Berlin",)"
               R"("currentUrl":"https://shop.example.com/cart","site":{"name":"Shop"}},)"
               R"("assignedAgent":{"id":"agent-1","name":"Ada"},)"
               R"("lastMessage":{"content":"Could you tell me when my order ships? Thanks!",)"
               R"("createdAt":"2024-05-01T09:59:00Z","senderType":"VISITOR"},"unreadCount":)" +
               std::to_string(i % 7) + "}";
    }
    out += R"(],"counts":{"total":)" + std::to_string(rows) +
           R"(,"active":50,"waiting":40,"closed":30}}})";
    return out;
}

// Message `i` of a long thread, agent and visitor in turn; every fourth carries one attachment
// of the given name and type.
inline std::string thread_message(int i, std::string_view attachment_name,
                                  std::string_view mime_type) {
    const auto n = std::to_string(i);
    std::string out = R"({"id":"msg-)" + n + R"(","content":"This is message number )" + n +
                      R"( of a long conversation, with a sentence or two of text in it.",)"
                      R"("senderType":")" +
                      (i % 2 ? "AGENT" : "VISITOR") + R"(","senderId":"user-)" +
                      std::to_string(i % 2) +
                      R"(","createdAt":"2024-05-01T10:00:00Z","sender":{"name":"Someone"})";
    if (i % 4 == 0) {
        out += R"(,"attachments":[{"id":"file-)" + n + R"(","originalName":")";
        out += attachment_name;
        out += R"(","mimeType":")";
        out += mime_type;
        out += R"(","size":123456,"url":"https://files.example.com/)" + n +
               R"(","downloadUrl":"https://files.example.com/)" + n + R"(/download"}])";
    }
    out += '}';
    return out;
}

} // namespace bv::bench
