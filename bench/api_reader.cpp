// The reader of the service's answers at the sizes that matter: a thread of 1,000 messages (about
// 0.3 MB), a list answer of 20,000 rows where 50 were asked for, and bodies at the 16 MiB limit,
// one a long thread and one an array of tiny values (the shape that costs a tree of nodes most).
// Besides the time, each reports the reader's peak allocation above the body it reads, whole
// and per byte of the body.

#include "answers.hpp"
#include "api/reader.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

// The replaced operators below pair malloc with free; GCC sees only the new and the free once it
// inlines them into the standard library's callers.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Every allocation of the program is counted: what is live now and the most that was.
std::size_t live = 0;
std::size_t peak = 0;

struct Header {
    std::size_t size;
    std::size_t pad; // keeps the block 16-byte aligned
};

} // namespace

void* operator new(std::size_t n) {
    auto* h = static_cast<Header*>(std::malloc(n + sizeof(Header)));
    if (!h) throw std::bad_alloc();
    h->size = n;
    live += n;
    if (live > peak) peak = live;
    return h + 1;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    auto* h = static_cast<Header*>(p) - 1;
    live -= h->size;
    std::free(h);
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

using namespace bv::api;

// A thread of about `bytes`, messages of some 300 bytes, every fourth with an attachment.
std::string thread_body(std::size_t bytes) {
    std::string out = R"({"success":true,"data":{"conversation":{"id":"conv-1","status":"ACTIVE",)"
                      R"("visitor":{"displayName":"Bea","isOnline":true,"site":{"name":"Shop"}},)"
                      R"("messages":[)";
    for (int i = 0; out.size() < bytes - 200; ++i) {
        if (i > 0) out += ',';
        out += bv::bench::thread_message(i, "Screenshot.png", "image/png");
    }
    out += R"(],"metadata":{"source":"widget"}}}})";
    return out;
}

// A list answer of `bytes` whose rows are the smallest conversations there are, {"id":""}: each
// one reads, so the answer is all rows (about 1.7 million at 16 MiB).
std::string minimal_rows_body(std::size_t bytes) {
    std::string out = R"({"success":true,"data":{"conversations":[{"id":""})";
    while (out.size() < bytes - 14)
        out += R"(,{"id":""})";
    out += "]}}";
    return out;
}

// A thread answer of `bytes` whose messages, and then notes, are the smallest there are,
// {"id":""}: each one reads (about 1.6 million at 16 MiB).
std::string minimal_thread_body(std::size_t bytes, std::string_view list) {
    std::string out = R"({"success":true,"data":{"conversation":{"id":"c",")" + std::string(list) +
                      R"(":[{"id":""})";
    while (out.size() < bytes - 14)
        out += R"(,{"id":""})";
    out += "]}}}";
    return out;
}

// A team chat answer of `bytes` whose messages are the smallest there are, {"id":""}.
std::string minimal_team_body(std::size_t bytes) {
    std::string out = R"({"success":true,"data":{"messages":[{"id":""})";
    while (out.size() < bytes - 14)
        out += R"(,{"id":""})";
    out += "]}}";
    return out;
}

// A list answer of `bytes` whose rows are "0,0,0,..."; none of them is a conversation.
std::string tiny_values_body(std::size_t bytes) {
    std::string out = R"({"success":true,"data":{"conversations":[0)";
    while (out.size() < bytes - 6)
        out += ",0";
    out += "]}}";
    return out;
}

template <class T, class Check>
void measure(benchmark::State& state, const std::string& body, Check check) {
    std::size_t most = 0;
    for (auto _ : state) {
        const std::size_t before = live;
        peak = live;
        auto read = read_payload<T>(body);
        if (!read || !check(*read)) state.SkipWithError("the answer did not read");
        benchmark::DoNotOptimize(read);
        most = std::max(most, peak - before);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["body_MiB"] = static_cast<double>(body.size()) / (1 << 20);
    state.counters["peak_MiB"] = static_cast<double>(most) / (1 << 20);
    state.counters["peak_per_body_byte"] = static_cast<double>(most) / body.size();
}

void thread_of_1000_messages(benchmark::State& state) {
    const auto body = thread_body(300'000);
    measure<DetailData>(state, body,
                        [](const DetailData& d) { return d.conversation.has_value(); });
}
BENCHMARK(thread_of_1000_messages)->Unit(benchmark::kMillisecond);

void list_of_20000_rows(benchmark::State& state) {
    const auto body = bv::bench::list_body(20'000);
    measure<ConversationsPage>(
        state, body, [](const ConversationsPage& p) { return p.conversations.size() == 20'000; });
}
BENCHMARK(list_of_20000_rows)->Unit(benchmark::kMillisecond);

void thread_of_16_mib(benchmark::State& state) {
    const auto body = thread_body(16 << 20);
    measure<DetailData>(state, body,
                        [](const DetailData& d) { return d.conversation.has_value(); });
}
BENCHMARK(thread_of_16_mib)->Unit(benchmark::kMillisecond);

void tiny_values_of_16_mib(benchmark::State& state) {
    const auto body = tiny_values_body(16 << 20);
    measure<ConversationsPage>(state, body,
                               [](const ConversationsPage& p) { return p.conversations.empty(); });
}
BENCHMARK(tiny_values_of_16_mib)->Unit(benchmark::kMillisecond);

void minimal_rows_of_16_mib(benchmark::State& state) {
    const auto body = minimal_rows_body(16 << 20);
    std::size_t rows = 0;
    measure<ConversationsPage>(state, body, [&rows](const ConversationsPage& p) {
        rows = p.conversations.size();
        return rows > 1'000'000;
    });
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_per_row"] = state.counters["peak_MiB"].value * (1 << 20) / rows;
}
BENCHMARK(minimal_rows_of_16_mib)->Unit(benchmark::kMillisecond);

// Per record read: the peak over the records' count.
void per_record(benchmark::State& state, std::size_t records) {
    state.counters["records"] = static_cast<double>(records);
    state.counters["peak_per_record"] = state.counters["peak_MiB"].value * (1 << 20) / records;
}

void minimal_messages_of_16_mib(benchmark::State& state) {
    const auto body = minimal_thread_body(16 << 20, "messages");
    std::size_t n = 0;
    measure<DetailData>(state, body, [&n](const DetailData& d) {
        n = d.conversation ? d.conversation->messages.size() : 0;
        return n > 1'000'000;
    });
    per_record(state, n);
}
BENCHMARK(minimal_messages_of_16_mib)->Unit(benchmark::kMillisecond);

void minimal_notes_of_16_mib(benchmark::State& state) {
    const auto body = minimal_thread_body(16 << 20, "internalNotes");
    std::size_t n = 0;
    measure<DetailData>(state, body, [&n](const DetailData& d) {
        n = d.conversation ? d.conversation->internal_notes.size() : 0;
        return n > 1'000'000;
    });
    per_record(state, n);
}
BENCHMARK(minimal_notes_of_16_mib)->Unit(benchmark::kMillisecond);

void minimal_team_chat_of_16_mib(benchmark::State& state) {
    const auto body = minimal_team_body(16 << 20);
    std::size_t n = 0;
    measure<CollabData>(state, body, [&n](const CollabData& d) {
        n = d.messages.size();
        return n > 1'000'000;
    });
    per_record(state, n);
}
BENCHMARK(minimal_team_chat_of_16_mib)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
