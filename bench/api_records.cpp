// Reading the two largest answers the inbox handles: a full page of the conversation list and a
// long conversation with attachments, metadata and notes.

#include "api/reader.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace bv::api;

std::string page_body(int rows) {
    std::string out = R"({"success":true,"data":{"conversations":[)";
    for (int i = 0; i < rows; ++i) {
        if (i > 0) out += ',';
        const auto n = std::to_string(i);
        out += R"({"id":"conv-)" + n +
               R"(","status":"ACTIVE","updatedAt":"2024-05-01T10:00:00Z",)"
               R"("visitor":{"id":"v-)" +
               n + R"(","displayName":"Visitor )" + n + R"(","userEmail":"visitor)" + n +
               R"(@example.com","isOnline":true,"country":"DE","city":"Berlin",)"
               R"("currentUrl":"https://shop.example.com/cart","site":{"name":"Shop"}},)"
               R"("assignedAgent":{"id":"agent-1","name":"Ada"},)"
               R"("lastMessage":{"content":"Could you tell me when my order ships? Thanks!",)"
               R"("createdAt":"2024-05-01T09:59:00Z","senderType":"VISITOR"},"unreadCount":)" +
               std::to_string(i % 7) + "}";
    }
    out += R"(],"counts":{"total":120,"active":50,"waiting":40,"closed":30}}})";
    return out;
}

std::string detail_body(int messages) {
    std::string out = R"({"success":true,"data":{"conversation":{"id":"conv-1","status":"ACTIVE",)"
                      R"("visitor":{"displayName":"Bea","isOnline":true,"site":{"name":"Shop"}},)"
                      R"("assignedAgent":{"id":"agent-1","name":"Ada"},"messages":[)";
    for (int i = 0; i < messages; ++i) {
        if (i > 0) out += ',';
        const auto n = std::to_string(i);
        out += R"({"id":"msg-)" + n + R"(","content":"This is message number )" + n +
               R"( of a long conversation, with a sentence or two of text in it.",)"
               R"("senderType":")" +
               (i % 2 ? "AGENT" : "VISITOR") + R"(","senderId":"user-)" + std::to_string(i % 2) +
               R"(","createdAt":"2024-05-01T10:00:00Z","sender":{"name":"Someone"})";
        if (i % 4 == 0) {
            out += R"(,"attachments":[{"id":"file-)" + n +
                   R"(","filename":"f.png","originalName":"Screenshot.png",)"
                   R"("mimeType":"image/png","size":123456,"url":"https://files.example.com/)" +
                   n + R"(","downloadUrl":"https://files.example.com/)" + n + R"(/download"}])";
        }
        out += '}';
    }
    out += R"(],"metadata":{"aiDraft":{"text":"Your order ships tomorrow.","messageId":"msg-998",)"
           R"("confidence":0.82},"source":"widget","tags":["shipping","priority"]},)"
           R"("internalNotes":[)";
    for (int i = 0; i < 20; ++i) {
        if (i > 0) out += ',';
        out += R"({"id":"note-)" + std::to_string(i) +
               R"(","content":"Checked the order.","createdAt":"2024-05-01T10:00:00Z",)"
               R"("agent":{"id":"agent-1","name":"Ada","email":"ada@example.com"}})";
    }
    out += "]}}}";
    return out;
}

void read_page(benchmark::State& state) {
    const auto body = page_body(50);
    for (auto _ : state) {
        auto page = read_payload<ConversationsPage>(body);
        if (!page || page->conversations.size() != 50) state.SkipWithError("page did not read");
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(read_page)->Unit(benchmark::kMicrosecond);

void read_detail(benchmark::State& state) {
    const auto body = detail_body(1000);
    for (auto _ : state) {
        auto detail = read_payload<DetailData>(body);
        if (!detail || !detail->conversation || detail->conversation->messages.size() != 1000)
            state.SkipWithError("detail did not read");
        benchmark::DoNotOptimize(detail);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(read_detail)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
