#include "api/reader.hpp"

#include "api/json_records.hpp"

#include <limits>

namespace bv::api {

bool read_value(const Json& v, const JsonDocument*, std::string& out) {
    const auto* s = v.get_ptr<const Json::string_t*>();
    if (s == nullptr) return false;
    out = *s;
    return true;
}

bool read_value(const Json& v, const JsonDocument*, bool& out) {
    const auto* b = v.get_ptr<const Json::boolean_t*>();
    if (b == nullptr) return false;
    out = *b;
    return true;
}

// Only a literal written without sign, fraction or exponent arrives as an unsigned number: "-0"
// and "-1" arrive signed, "3.0", "1e3" and anything above the 64-bit range as floating point.
bool read_value(const Json& v, const JsonDocument*, std::uint64_t& out) {
    const auto* n = v.get_ptr<const Json::number_unsigned_t*>();
    if (n == nullptr) return false;
    out = *n;
    return true;
}

bool read_value(const Json& v, const JsonDocument* doc, std::uint32_t& out) {
    std::uint64_t wide = 0;
    if (!read_value(v, doc, wide) || wide > std::numeric_limits<std::uint32_t>::max()) return false;
    out = static_cast<std::uint32_t>(wide);
    return true;
}

bool read_value(const Json& v, const JsonDocument*, Json& out) {
    out = v;
    return true;
}

namespace {

template <class T>
void read_envelope(Fields& f, bool& success, std::optional<T>& data) {
    f.defaulted("success", success);
    f.optional("data", data);
}

} // namespace

template <class T>
std::optional<T> read_payload(std::string_view body) {
    try {
        auto doc = JsonDocument::parse(body);
        if (!doc || !doc->root().is_object()) return std::nullopt;
        Fields f(doc->root(), &*doc);
        bool success = false;
        std::optional<T> data;
        read_envelope(f, success, data);
        if (!f.ok() || !success || !data) return std::nullopt;
        return data;
    } catch (...) {
        return std::nullopt;
    }
}

template <class T>
std::optional<T> read_from_text(std::string_view text) {
    try {
        auto doc = JsonDocument::parse(text);
        if (!doc) return std::nullopt;
        T out{};
        if (!read_value(doc->root(), &*doc, out)) return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

template <class T>
std::optional<T> read_from_value(const nlohmann::json& value) {
    try {
        T out{};
        if (!read_value(value, nullptr, out)) return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

template std::optional<LoginData> read_payload(std::string_view);
template std::optional<MeData> read_payload(std::string_view);
template std::optional<ConversationsPage> read_payload(std::string_view);
template std::optional<DetailData> read_payload(std::string_view);
template std::optional<CollabData> read_payload(std::string_view);
template std::optional<TranslationData> read_payload(std::string_view);
template std::optional<SentData> read_payload(std::string_view);
template std::optional<Json> read_payload(std::string_view);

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
