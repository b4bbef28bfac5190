/*
 * Builds fixture data for the view tests: a signed-in workspace with four listed conversations
 * and, open, a conversation whose thread carries system, visitor, assistant and agent messages,
 * attachments, an assistant draft and notes, plus a team chat. Small builders make single
 * messages, attachments and list rows, and stamp_ago dates each of them from the current clock.
 * busy_inbox puts these together and adds a translation, a decoded preview and a copy mark, each
 * keyed by a message or attachment id of the open thread.
 */
#pragma once
// A signed-in inbox with a conversation open whose thread holds every kind of message: shared by
// the element-tree tests and the screenshots.

#include "core/state.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace bv::ui::test {

// An RFC 3339 stamp `minutes_ago` before now, in UTC.
inline std::string stamp_ago(int minutes_ago) {
    // Subtracting from system_clock::now makes each stamp relative to the moment of the call; a
    // negative argument gives a stamp in the future.
    const auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() -
                                                        std::chrono::minutes(minutes_ago));
    // gmtime_r writes UTC into the caller's struct rather than into shared static storage.
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A decoded picture: a diagonal violet-to-teal gradient with a white disc in the middle.
inline files::Preview picture(std::uint32_t width, std::uint32_t height) {
    // Four bytes per pixel, red, green, blue and alpha, in rows from the top; a 480 by 320 picture
    // takes 614400 bytes.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(4u * width * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // t runs from 0 at the top-left pixel towards 1 at the bottom-right, so each channel
            // is blended linearly between (124, 58, 237) and (20, 184, 166).
            const float t = static_cast<float>(x + y) / static_cast<float>(width + height);
            auto* p = pixels->data() + 4u * (y * width + x);
            const float dx = static_cast<float>(x) - width / 2.0f;
            const float dy = static_cast<float>(y) - height / 2.0f;
            // The disc is centred and its radius is a fifth of the height: 64 pixels for a picture
            // 320 high, whatever the width.
            const bool disc = dx * dx + dy * dy < (height / 5.0f) * (height / 5.0f);
            p[0] = disc ? 255 : static_cast<std::uint8_t>(124 * (1 - t) + 20 * t);
            p[1] = disc ? 255 : static_cast<std::uint8_t>(58 * (1 - t) + 184 * t);
            p[2] = disc ? 255 : static_cast<std::uint8_t>(237 * (1 - t) + 166 * t);
            p[3] = 255;
        }
    }
    return files::Preview{.width = width, .height = height, .pixels = std::move(pixels)};
}

inline api::Message message(std::string id, std::string sender_type, std::string content,
                            int minutes_ago) {
    api::Message m;
    m.id = std::move(id);
    m.sender_type = std::move(sender_type);
    m.content = std::move(content);
    m.created_at = stamp_ago(minutes_ago);
    return m;
}

inline api::Attachment attachment(std::string id, std::string name, std::uint64_t size) {
    api::Attachment a;
    a.id = std::move(id);
    a.original_name = std::move(name);
    a.size = size;
    // The link is built from the id on an https host, which is the link the chat tests expect the
    // attachment to open.
    a.url = "https://files.example.com/" + a.id;
    return a;
}

// An empty name leaves the display name unset, but the site is always set, even with an empty
// name.
inline api::ConversationSummary summary(std::string id, std::string name, bool online,
                                        std::uint32_t unread, std::string last, int minutes_ago,
                                        std::string site) {
    api::ConversationSummary s;
    s.id = std::move(id);
    s.status = "ACTIVE";
    s.visitor = api::Visitor{};
    if (!name.empty()) s.visitor->display_name = std::move(name);
    s.visitor->is_online = online;
    s.visitor->site = api::Site{.name = std::move(site)};
    s.last_message = api::LastMessage{
        .content = std::move(last), .created_at = stamp_ago(minutes_ago), .sender_type = {}};
    s.unread_count = unread;
    return s;
}

inline api::ConversationDetail open_detail() {
    api::ConversationDetail d;
    d.id = "c1";
    d.status = "ACTIVE";
    d.visitor = api::Visitor{};
    d.visitor->display_name = "Grace Hopper";
    d.visitor->is_online = true;
    d.visitor->city = "Arlington";
    d.visitor->country = "United States";
    d.visitor->site = api::Site{.name = "shop.example.com"};
    d.assigned_agent = api::AgentRef{.id = "agent-7", .name = "Linus"};

    // Built with a lower-case type and then set to SYSTEM; the visitor's answer m5 keeps its
    // lower-case type, so the thread mixes both spellings.
    auto hello = message("m1", "system", "Conversation started from the pricing page", 50);
    hello.sender_type = "SYSTEM";
    auto question = message("m2", "VISITOR",
                            "Hallo! Meine Bestellung ist nicht angekommen. Können Sie "
                            "nachsehen, wo sie bleibt?",
                            42);
    // 48213 bytes and 1536 bytes: the chat tests expect these shown as 47 KB and 2 KB.
    question.attachments = {attachment("a1", "parcel.jpg", 48'213),
                            attachment("a2", "receipt.pdf", 1536)};
    auto bot = message("m3", "AI", "I've asked a colleague to look into your order.", 40);
    bot.sender_id = "draftsmith";
    auto agent = message("m4", "AGENT",
                         "Hi Grace, I'm Linus. Could you tell me the order number, please?", 30);
    // The agent's name carries blanks on both sides, which the bubble is expected to trim.
    agent.sender = api::MessageSender{.name = "  Linus  "};
    auto answer = message("m5", "visitor", "It's 48-1173. Thanks!", 5);
    d.messages = {hello, question, bot, agent, answer};
    // The draft answers m5, the last message, and is marked low in confidence; the banner tests
    // remove that flag or add a later agent reply to change what shows.
    d.metadata = nlohmann::json{
        {"ai",
         {{"draft",
           {{"status", "DONE"},
            {"text", "Thanks! Order 48-1173 left our warehouse yesterday; you'll get it "
                     "tomorrow."},
            {"forMessageId", "m5"},
            {"lowConfidence", true}}}}}};
    d.internal_notes = {
        api::Note{.id = "n1",
                  .content = "Asked the warehouse about 48-1173.",
                  .created_at = stamp_ago(20),
                  .agent = api::Person{.id = "agent-7", .name = "Linus", .email = {}}},
        api::Note{.id = "n2",
                  .content = "Courier confirms delivery tomorrow.",
                  .created_at = stamp_ago(3),
                  .agent = api::Person{.id = "agent-9", .name = {}, .email = "mo@example.com"}},
    };
    return d;
}

// The inbox as an agent sees it in the middle of the day.
inline Workspace busy_inbox() {
    Workspace ws;
    // The signed-in agent is agent-1, not agent-7, who holds the open conversation, so the header
    // offers taking it over.
    ws.session.token = "tok";
    ws.session.user.id = "agent-1";
    ws.session.user.name = "Ada Lovelace";
    ws.session.user.email = "ada@example.com";
    ws.connection = ConnectionState::Live;
    ws.list_loaded = true;
    ws.counts = {.total = 40, .active = 15, .waiting = 13, .closed = 12};
    // c1 matches the open detail; c2 has a long preview; c3 has no name, an empty site and a
    // message 1800 minutes old; c4 has the most unread.
    ws.conversations = {
        summary("c1", "Grace Hopper", true, 0, "It's 48-1173. Thanks!", 5, "shop.example.com"),
        summary("c2", "Alan Turing", false, 3,
                "Is there a way to export all invoices of last year as one PDF file? I need "
                "them for my tax declaration and would rather not click through each month.",
                64, "billing.example.com"),
        summary("c3", "", true, 1, "Hello?", 60 * 30, ""),
        summary("c4", "Ayşe Demir", true, 12, "Merhaba, siparişim nerede?", 2, "tr.example.com"),
    };
    ws.selected_id = "c1";
    ws.detail = open_detail();
    ws.translations["m2"] =
        Translation::done("Hello! My order hasn't arrived. Can you check where it is?");
    ws.previews["a1"] = picture(480, 320);
    ws.copied_id = "m4";
    ws.team_messages = std::vector<api::CollabMessage>{
        api::CollabMessage{.id = "t1",
                           .content = "Linus joined the conversation",
                           .message_type = "SYSTEM",
                           .created_at = stamp_ago(35),
                           .sender = {}},
        api::CollabMessage{.id = "t2",
                           .content = "@Ada can you check the courier's portal?",
                           .message_type = "TEXT",
                           .created_at = stamp_ago(25),
                           .sender = api::Person{.id = "agent-7", .name = "Linus", .email = {}}},
        api::CollabMessage{.id = "t3",
                           .content = "On it.",
                           .message_type = "TEXT",
                           .created_at = stamp_ago(24),
                           .sender = api::Person{.id = "agent-1", .name = "Ada", .email = {}}},
    };
    return ws;
}

} // namespace bv::ui::test
