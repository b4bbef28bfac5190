#pragma once
// The service's records, read from its JSON answers (see reader.hpp for the rules).

#include "api/held.hpp"
#include "api/json_value.hpp"


#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bv::api {

using Text = std::string;
using OptText = std::optional<std::string>;

// The payload of an answer that only has to be a success: present and not null, any JSON value.
// It is checked but never built, so a large one costs nothing.
struct Dropped {
    friend bool operator==(const Dropped&, const Dropped&) = default;
};

struct User {
    Text id;
    OptText name, email, role, tenant_id, status; // "tenantId"
    friend bool operator==(const User&, const User&) = default;
};

struct Tenant {
    Text id;
    friend bool operator==(const Tenant&, const Tenant&) = default;
};

struct LoginData {
    OptText token;
    User user;
    std::optional<Tenant> tenant;
    friend bool operator==(const LoginData&, const LoginData&) = default;
};

struct MeData {
    User user;
    std::optional<Tenant> tenant;
    friend bool operator==(const MeData&, const MeData&) = default;
};

struct Session {
    Text token;
    User user;
    Text tenant_id;
    friend bool operator==(const Session&, const Session&) = default;
};

struct Site {
    OptText name;
    friend bool operator==(const Site&, const Site&) = default;
};

struct Visitor {
    OptText id, display_name, user_name, user_email; // "displayName", "userName", "userEmail"
    bool is_online = false;                          // "isOnline"
    OptText country, city, current_url;              // "currentUrl"
    std::optional<Site> site;

    // The name to show: displayName, userName, userEmail, the first that is not blank, trimmed.
    std::optional<std::string> name() const;
    friend bool operator==(const Visitor&, const Visitor&) = default;
};

struct AgentRef {
    OptText id, name;
    friend bool operator==(const AgentRef&, const AgentRef&) = default;
};

struct LastMessage {
    Text content;
    OptText created_at, sender_type; // "createdAt", "senderType"
    friend bool operator==(const LastMessage&, const LastMessage&) = default;
};

struct Counts {
    std::uint32_t total = 0, active = 0, waiting = 0, closed = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
};

// One row of the list. A list may hold far more rows than it was asked for, so everything but
// the id is held apart: a bare row costs some 80 bytes, a full one the size of what it holds.
struct ConversationSummary {
    Text id;
    HeldText status;
    Held<Text> updated_at; // "updatedAt"
    Held<Visitor> visitor;
    Held<AgentRef> assigned_agent;  // "assignedAgent"
    Held<LastMessage> last_message; // "lastMessage"
    std::uint32_t unread_count = 0; // "unreadCount"
    friend bool operator==(const ConversationSummary&, const ConversationSummary&) = default;
};

struct ConversationsPage {
    std::vector<ConversationSummary> conversations;
    Counts counts;
    friend bool operator==(const ConversationsPage&, const ConversationsPage&) = default;
};

struct MessageSender {
    OptText name;
    friend bool operator==(const MessageSender&, const MessageSender&) = default;
};

// The records of a thread (its messages, their attachments, its notes) and of the team chat.
// An answer may hold far more of them than any conversation has, so everything but the id is
// held apart: a bare record ({"id":""}, ten bytes of its answer) costs less than 100 bytes, and
// a full one the size of what it holds.

struct Attachment {
    Text id;
    Held<Text> filename, original_name, mime_type; // "originalName", "mimeType"
    Held<std::uint64_t> size;
    Held<Text> url, download_url; // "downloadUrl"

    // downloadUrl, then url: the first that is an https:// link after trimming.
    std::optional<std::string> link() const;
    // originalName, then filename: the first that is not blank, trimmed; else "file".
    std::string name() const;
    friend bool operator==(const Attachment&, const Attachment&) = default;
};

struct Message {
    Text id;
    HeldText content;
    HeldText sender_type;             // "senderType"
    Held<Text> sender_id, created_at; // "senderId", "createdAt"
    Held<MessageSender> sender;
    std::vector<Attachment> attachments;

    bool is_assistant() const;
    bool is_team() const;
    friend bool operator==(const Message&, const Message&) = default;
};

struct Person {
    OptText id, name, email;
    // name, then email: the first that is not blank, trimmed; never the id.
    std::optional<std::string> label() const;
    friend bool operator==(const Person&, const Person&) = default;
};

struct Note {
    Text id;
    HeldText content;
    Held<Text> created_at;
    Held<Person> agent;
    friend bool operator==(const Note&, const Note&) = default;
};

struct ConversationDetail {
    Text id;
    Text status;
    std::optional<Visitor> visitor;
    std::optional<AgentRef> assigned_agent;
    std::vector<Message> messages;
    JsonValue metadata; // kept untyped, as sent
    std::vector<Note> internal_notes;       // "internalNotes"
    // Some services store the metadata as JSON text inside a JSON string. That text, parsed where
    // the detail is read (on a worker), so that the window, which looks into the metadata on
    // every rebuild, never parses it; none when `metadata` is no string or its text is no JSON.
    JsonValue metadata_from_text;
    friend bool operator==(const ConversationDetail&, const ConversationDetail&) = default;
};

// The position of the first message whose id equals `id` byte for byte.
std::optional<std::size_t> find_message(const std::vector<Message>& messages, std::string_view id);

struct DetailData {
    std::optional<ConversationDetail> conversation;
    friend bool operator==(const DetailData&, const DetailData&) = default;
};

struct CollabMessage {
    Text id;
    HeldText content;
    Held<Text> message_type, created_at; // "messageType", "createdAt"
    Held<Person> sender;
    friend bool operator==(const CollabMessage&, const CollabMessage&) = default;
};

struct CollabData {
    std::vector<CollabMessage> messages;
    friend bool operator==(const CollabData&, const CollabData&) = default;
};

struct TranslationData {
    Text translated_text; // "translatedText"
    friend bool operator==(const TranslationData&, const TranslationData&) = default;
};

struct SentData {
    Message message;
    friend bool operator==(const SentData&, const SentData&) = default;
};

} // namespace bv::api
