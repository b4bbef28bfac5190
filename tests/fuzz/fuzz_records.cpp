// Arbitrary bytes as the body of the list, detail, team-chat, send, sign-in and translate answers:
// the readers must give a record or none, never crash, leak, overflow or throw. Whatever reads is
// also passed through the methods the views call, which trim texts of any bytes.
//
// The same bytes also check the parser against nlohmann/json's own: both must accept the same
// texts (but for the few this reader refuses on purpose) and give the same value.

#include "api/json_tree.hpp"
#include "api/reader.hpp"

#include <cstdlib>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace bv::api;

void use(const Visitor& v) {
    (void)v.name();
}

void use(const Message& m) {
    (void)m.is_team();
    for (const auto& a : m.attachments) {
        (void)a.link();
        (void)a.name();
    }
}

std::size_t depth(const Json& v) {
    std::size_t deepest = 0;
    if (v.is_structured())
        for (const auto& e : v)
            deepest = std::max(deepest, depth(e) + 1);
    return deepest;
}

void compare_with_reference(std::string_view body) {
    const auto tree = JsonTree::parse(body);
    const auto reference = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    // Refused here on purpose, while nlohmann/json skips a byte-order mark and stops at a NUL.
    if (body.starts_with("\xEF\xBB\xBF") || body.find('\0') != std::string_view::npos) {
        if (tree) std::abort();
        return;
    }
    if (reference.is_discarded()) {
        if (tree) std::abort();
        return;
    }
    if (!tree) {
        if (depth(reference) < JsonTree::max_depth) std::abort();
        return;
    }
    if (tree->to_json(JsonTree::root) != reference) std::abort();
}

// A record that reads from the text reads the same from the parsed value: the two ways differ
// only where the text repeats a key, and then the text is refused.
template <class T>
void compare_ways_of_reading(std::string_view body) {
    const auto from_text = read_from_text<T>(body);
    if (!from_text) return;
    const auto from_value = read_from_value<T>(Json::parse(body, nullptr, false));
    if (!from_value || *from_value != *from_text) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    compare_with_reference(body);
    compare_ways_of_reading<ConversationsPage>(body);
    compare_ways_of_reading<ConversationDetail>(body);

    if (auto page = read_payload<ConversationsPage>(body)) {
        for (const auto& row : page->conversations)
            if (row.visitor) use(*row.visitor);
    }
    if (auto detail = read_payload<DetailData>(body); detail && detail->conversation) {
        const auto& c = *detail->conversation;
        if (c.visitor) use(*c.visitor);
        for (const auto& m : c.messages)
            use(m);
        for (const auto& n : c.internal_notes)
            if (n.agent) (void)n.agent->label();
        if (!c.messages.empty()) (void)find_message(c.messages, c.messages.back().id);
        if (c.metadata) (void)c.metadata->dump();
    }
    if (auto chat = read_payload<CollabData>(body)) {
        for (const auto& m : chat->messages)
            if (m.sender) (void)m.sender->label();
    }
    if (auto sent = read_payload<SentData>(body)) use(sent->message);
    (void)read_payload<LoginData>(body);
    (void)read_payload<TranslationData>(body);
    if (auto untyped = read_payload<Json>(body)) (void)untyped->dump();
    return 0;
}
