// Reading the two largest answers the inbox handles: a full page of the conversation list and a
// long conversation with attachments, metadata and notes.

#include "answers.hpp"
#include "api/reader.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace bv::api;

// Builds a detail answer with `messages` thread messages (with 1000, messages 0, 4, …, 996 carry
// an attachment, 250 in all), then metadata with an AI draft and tags, then 20 internal notes.
std::string detail_body(int messages) {
    std::string out = R"({"success":true,"data":{"conversation":{"id":"conv-1","status":"ACTIVE",)"
                      R"("visitor":{"displayName":"Bea","isOnline":true,"site":{"name":"Shop"}},)"
                      R"("assignedAgent":{"id":"agent-1","name":"Ada"},"messages":[)";
    for (int i = 0; i < messages; ++i) {
        if (i > 0) out += ',';
        out += bv::bench::thread_message(i, "Screenshot.png", "image/png");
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
    // Closes the notes array, then the conversation, the data object and the root, in that order.
    out += "]}}}";
    return out;
}

// Reads a list page of 50 rows; the check below fails the run unless all 50 rows come back.
void read_page(benchmark::State& state) {
    const auto body = bv::bench::list_body(50);
    for (auto _ : state) {
        auto page = read_payload<ConversationsPage>(body);
        if (!page || page->conversations.size() != 50) state.SkipWithError("page did not read");
        benchmark::DoNotOptimize(page);
    }
    // Bytes processed are iterations times body size, so the report shows throughput as well as
    // time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(read_page)->Unit(benchmark::kMicrosecond);

void read_detail(benchmark::State& state) {
    const auto body = detail_body(1000);
    for (auto _ : state) {
        auto detail = read_payload<DetailData>(body);
        // The read counts only when it yields a conversation holding exactly 1000 messages.
        if (!detail || !detail->conversation || detail->conversation->messages.size() != 1000)
            state.SkipWithError("detail did not read");
        benchmark::DoNotOptimize(detail);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["body_bytes"] = static_cast<double>(body.size());
}
// Milliseconds suit this body, which is far larger than the 50-row page.
BENCHMARK(read_detail)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
