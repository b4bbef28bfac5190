/*
 * Names, for each record of the service's answers, the JSON key of every field and the rule it is
 * read by: required, optional, defaulted or lenient list. Each read_fields is called by read_value
 * with a Fields over the record's object; a nested record reads through its own read_fields, and
 * any failing field makes Fields::ok false, which fails the enclosing record or, inside a lenient
 * list, drops only that element.
 */
#include "api/json_records.hpp"

namespace bv::api {

// Sign-in and the session check.

void read_fields(Fields& f, User& r) {
    // A user object without a usable "id" fails, and with it LoginData and MeData, whose "user" is
    // required.
    f.required("id", r.id);
    f.optional("name", r.name);
    f.optional("email", r.email);
    f.optional("role", r.role);
    f.optional("tenantId", r.tenant_id);
    f.optional("status", r.status);
}

void read_fields(Fields& f, Tenant& r) {
    f.required("id", r.id);
}

void read_fields(Fields& f, LoginData& r) {
    f.optional("token", r.token);
    f.required("user", r.user);
    f.optional("tenant", r.tenant);
}

void read_fields(Fields& f, MeData& r) {
    f.required("user", r.user);
    f.optional("tenant", r.tenant);
}

// The conversation list.

void read_fields(Fields& f, Site& r) {
    f.optional("name", r.name);
}

void read_fields(Fields& f, Visitor& r) {
    f.optional("id", r.id);
    f.optional("displayName", r.display_name);
    f.optional("userName", r.user_name);
    f.optional("userEmail", r.user_email);
    // Absent keeps the flag the Visitor already holds; null or a non-boolean fails the visitor,
    // and since an optional field that fails to read fails its record, the enclosing record fails
    // too.
    f.defaulted("isOnline", r.is_online);
    f.optional("country", r.country);
    f.optional("city", r.city);
    f.optional("currentUrl", r.current_url);
    f.optional("site", r.site);
}

void read_fields(Fields& f, AgentRef& r) {
    f.optional("id", r.id);
    f.optional("name", r.name);
}

void read_fields(Fields& f, LastMessage& r) {
    f.defaulted("content", r.content);
    f.optional("createdAt", r.created_at);
    f.optional("senderType", r.sender_type);
}

void read_fields(Fields& f, Counts& r) {
    f.defaulted("total", r.total);
    f.defaulted("active", r.active);
    f.defaulted("waiting", r.waiting);
    f.defaulted("closed", r.closed);
}

void read_fields(Fields& f, ConversationSummary& r) {
    f.required("id", r.id);
    f.defaulted("status", r.status);
    f.optional("updatedAt", r.updated_at);
    f.optional("visitor", r.visitor);
    f.optional("assignedAgent", r.assigned_agent);
    f.optional("lastMessage", r.last_message);
    f.defaulted("unreadCount", r.unread_count);
}

void read_fields(Fields& f, ConversationsPage& r) {
    // A summary without an "id" is dropped from the page rather than failing it; a "conversations"
    // value that is neither null nor an array fails the page.
    f.lenient("conversations", r.conversations);
    f.defaulted("counts", r.counts);
}

// One conversation, its team chat, translations and sent replies.

void read_fields(Fields& f, MessageSender& r) {
    f.optional("name", r.name);
}

void read_fields(Fields& f, Attachment& r) {
    f.required("id", r.id);
    f.optional("filename", r.filename);
    f.optional("originalName", r.original_name);
    f.optional("mimeType", r.mime_type);
    f.optional("size", r.size);
    f.optional("url", r.url);
    f.optional("downloadUrl", r.download_url);
}

void read_fields(Fields& f, Message& r) {
    f.required("id", r.id);
    f.defaulted("content", r.content);
    f.defaulted("senderType", r.sender_type);
    f.optional("senderId", r.sender_id);
    f.optional("createdAt", r.created_at);
    f.optional("sender", r.sender);
    f.lenient("attachments", r.attachments);
}

void read_fields(Fields& f, Person& r) {
    f.optional("id", r.id);
    f.optional("name", r.name);
    f.optional("email", r.email);
}

void read_fields(Fields& f, Note& r) {
    f.required("id", r.id);
    f.defaulted("content", r.content);
    f.optional("createdAt", r.created_at);
    f.optional("agent", r.agent);
}

void read_fields(Fields& f, ConversationDetail& r) {
    f.required("id", r.id);
    f.defaulted("status", r.status);
    f.optional("visitor", r.visitor);
    f.optional("assignedAgent", r.assigned_agent);
    // Messages are elements of a lenient list, read as already parsed values: a repeated key
    // inside one takes its last occurrence instead of failing it.
    f.lenient("messages", r.messages);
    // Any JSON value reads here; r.metadata is set only when the key is present and not null.
    std::optional<nlohmann::json> metadata;
    f.optional("metadata", metadata);
    if (metadata) r.metadata = std::move(*metadata);
    f.lenient("internalNotes", r.internal_notes);
    // Read by the same rules as the answer itself, so the text inside costs what the same
    // metadata sent as an object costs.
    if (r.metadata && r.metadata->is_string()) {
        if (const auto inner = JsonTree::parse(r.metadata->get_ref<const std::string&>()))
            r.metadata_from_text = inner->to_json(JsonTree::root);
    }
}

void read_fields(Fields& f, DetailData& r) {
    f.optional("conversation", r.conversation);
}

void read_fields(Fields& f, CollabMessage& r) {
    f.required("id", r.id);
    f.defaulted("content", r.content);
    f.optional("messageType", r.message_type);
    f.optional("createdAt", r.created_at);
    f.optional("sender", r.sender);
}

void read_fields(Fields& f, CollabData& r) {
    f.lenient("messages", r.messages);
}

void read_fields(Fields& f, TranslationData& r) {
    f.required("translatedText", r.translated_text);
}

void read_fields(Fields& f, SentData& r) {
    f.required("message", r.message);
}

} // namespace bv::api
