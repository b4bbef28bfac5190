/*
 * Implements the readers declared in reader.hpp and instantiates them for each record, so other
 * files link against these copies. Each reader parses the text, or serialises the value, into a
 * JsonTree and gives a JsonAt over its root to the field-reading code. The third JsonAt argument
 * is true over response text and false over an already parsed value, matching the two rules for
 * repeated keys.
 */
#include "api/reader.hpp"

#include "api/json_records.hpp"

namespace bv::api {

template <class T>
std::optional<T> read_payload(std::string_view body) {
    try {
        const auto tree = JsonTree::parse(body);
        // Only an object root can be an envelope; any other kind is refused before Fields reads
        // it.
        if (!tree || tree->kind(JsonTree::root) != JsonTree::Kind::Object) return std::nullopt;
        Fields envelope(JsonAt{*tree, JsonTree::root, true});
        bool success = false;
        std::optional<T> data;
        // An absent success stays false, so the answer counts as failed; an absent or null data
        // leaves the optional empty.
        envelope.defaulted("success", success);
        envelope.optional("data", data);
        // ok() comes first: a malformed field, such as a null success, makes the whole body
        // unreadable even if the rest read well.
        if (!envelope.ok() || !success || !data) return std::nullopt;
        return data;
    } catch (...) { // only lack of memory can throw here; the answer counts as unreadable
        return std::nullopt;
    }
}

template <class T>
std::optional<T> read_from_text(std::string_view text) {
    try {
        const auto tree = JsonTree::parse(text);
        // Value-initialised before reading, so fields the record's reader does not set start from
        // their defaults.
        T out{};
        if (!tree || !read_value(JsonAt{*tree, JsonTree::root, true}, out)) return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

template <class T>
std::optional<T> read_from_value(const nlohmann::json& value) {
    try {
        const auto tree = JsonTree::from_json(value);
        T out{};
        if (!tree || !read_value(JsonAt{*tree, JsonTree::root, false}, out)) return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

template <class T>
std::optional<std::vector<T>> lossy_vec(const nlohmann::json& value) {
    try {
        const auto tree = JsonTree::from_json(value);
        if (!tree) return std::nullopt;
        // The whole value is the list; lossy_list reads it from the root.
        return lossy_list<T>(JsonAt{*tree, JsonTree::root, false});
    } catch (...) {
        return std::nullopt;
    }
}

// Only the types instantiated here can be read; another T has no definition to link against.
template std::optional<LoginData> read_payload(std::string_view);
template std::optional<MeData> read_payload(std::string_view);
template std::optional<ConversationsPage> read_payload(std::string_view);
template std::optional<DetailData> read_payload(std::string_view);
template std::optional<CollabData> read_payload(std::string_view);
template std::optional<TranslationData> read_payload(std::string_view);
template std::optional<SentData> read_payload(std::string_view);
template std::optional<Json> read_payload(std::string_view);
template std::optional<Dropped> read_payload(std::string_view);

// Each record gets both single-record readers, the one over text and the one over a value.
#define BV_RECORD_READERS(T)                                                                       \
    template std::optional<T> read_from_text(std::string_view);                                    \
    template std::optional<T> read_from_value(const nlohmann::json&);
BV_RECORD_READERS(User)
BV_RECORD_READERS(Tenant)
BV_RECORD_READERS(LoginData)
BV_RECORD_READERS(MeData)
BV_RECORD_READERS(Site)
BV_RECORD_READERS(Visitor)
BV_RECORD_READERS(AgentRef)
BV_RECORD_READERS(LastMessage)
BV_RECORD_READERS(Counts)
BV_RECORD_READERS(ConversationSummary)
BV_RECORD_READERS(ConversationsPage)
BV_RECORD_READERS(MessageSender)
BV_RECORD_READERS(Attachment)
BV_RECORD_READERS(Message)
BV_RECORD_READERS(Person)
BV_RECORD_READERS(Note)
BV_RECORD_READERS(ConversationDetail)
BV_RECORD_READERS(DetailData)
BV_RECORD_READERS(CollabMessage)
BV_RECORD_READERS(CollabData)
BV_RECORD_READERS(TranslationData)
BV_RECORD_READERS(SentData)
#undef BV_RECORD_READERS

template std::optional<std::vector<ConversationSummary>> lossy_vec(const nlohmann::json&);
template std::optional<std::vector<Message>> lossy_vec(const nlohmann::json&);
template std::optional<std::vector<Attachment>> lossy_vec(const nlohmann::json&);
template std::optional<std::vector<Note>> lossy_vec(const nlohmann::json&);
template std::optional<std::vector<CollabMessage>> lossy_vec(const nlohmann::json&);

} // namespace bv::api
