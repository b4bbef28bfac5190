// Acting on the open conversation. One reply, one status change or take-over and one team
// message or note may be in flight at a time; each busy flag belongs to the inbox, so the answer
// clears it wherever it arrives. Nothing the agent typed is dropped on a failure: the answer
// only empties what was sent once the service has taken it, and a reply whose answer never came
// only once its conversation's thread shows it; a team message or note likewise, once its team
// chat or the notes show it.

#include "core/replies.hpp"

#include "core/command.hpp"
#include "core/ledger.hpp"
#include "core/tasks.hpp"
#include "text/trim.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bv::replies {

using toolkit::Task;

namespace {

bool is_open(const Workspace& ws, const std::string& id) {
    return ws.selected_id && *ws.selected_id == id;
}

bool was_sent(const ReplyInFlight& reply, const files::Outgoing& file) {
    for (const auto& sent : reply.files)
        if (sent.bytes == file.bytes) return true;
    return false;
}

// Takes what the reply sent out of its conversation's composer and pending files. While it was on
// its way no edit reached the composer but a draft taken in, which keeps the text that went at its
// start. Files were only added.
void take(toolkit::EditorContent& composer, std::vector<files::Outgoing>& pending,
          const ReplyInFlight& reply) {
    std::erase_if(pending, [&](const files::Outgoing& f) { return was_sent(reply, f); });
    const auto sent = text::trim_end(reply.composer);
    std::string_view now = composer.text;
    if (!now.starts_with(sent)) return;
    auto rest = now.substr(sent.size());
    if (text::trim(rest).empty()) {
        composer = {};
        return;
    }
    if (rest.starts_with('\n')) rest.remove_prefix(1); // the line break before a draft
    std::string kept(rest);
    const auto end = kept.size();
    composer = toolkit::EditorContent{.text = std::move(kept), .position = end, .anchor = end};
}

// The same wherever the conversation's reply is kept: in the open composer, or set aside while
// another conversation is open. Nothing of it reaches another conversation's composer.
void take_sent(Workspace& ws, const std::string& id, const std::optional<ReplyInFlight>& reply) {
    if (is_open(ws, id)) {
        if (reply) {
            take(ws.composer, ws.pending_files, *reply);
        } else {
            ws.composer = {};
            ws.pending_files.clear();
        }
        return;
    }
    const auto kept = ws.unsent.find(id);
    if (!reply || kept == ws.unsent.end()) return;
    take(kept->second.composer, kept->second.files, *reply);
    if (kept->second.composer.text.empty() && kept->second.files.empty()) ws.unsent.erase(kept);
}

// Whether the thread shows the reply: a message of this agent that was not in the thread when the
// reply went, with its text and as many attachments as it had files.
bool shows(const api::ConversationDetail& thread, const ReplyInFlight& reply,
           const std::string& agent_id) {
    if (!reply.earlier) return false;
    for (const auto& m : thread.messages) {
        if (!m.sender_id || *m.sender_id != agent_id || m.content != reply.text ||
            m.attachments.size() != reply.files.size())
            continue;
        if (!std::binary_search(reply.earlier->begin(), reply.earlier->end(), m.id)) return true;
    }
    return false;
}

// The reply went out whole but no answer came, so the service may hold it: sending it again could
// store it twice. Its text and files stay where they are, and its conversation's thread, asked for
// at once while it is open, tells whether it arrived (settle).
Task unanswered(App& app, const std::string& id, std::optional<ReplyInFlight> reply) {
    auto* ws = app.screen.workspace();
    ws->error = i18n::Key::ReplyMayHaveArrived;
    if (!reply) return Task::none();
    ws->in_doubt.insert_or_assign(id, std::move(*reply));
    if (!is_open(*ws, id)) return Task::none(); // opening it again loads its thread
    // A live event may have reloaded the thread with the reply in it already.
    if (settle(*ws, id)) return batch({app.load_list(), app.load_previews()});
    return app.load_detail(id);
}

// The ids of what a team message or note is posted to, as the panel holds them now.
std::optional<std::vector<std::string>> side_ids(const Workspace& ws, PanelKind kind) {
    std::vector<std::string> ids;
    if (kind == PanelKind::TeamChat) {
        if (!ws.team_messages) return std::nullopt;
        for (const auto& m : *ws.team_messages)
            ids.push_back(m.id);
    } else {
        if (!ws.detail) return std::nullopt;
        for (const auto& n : ws.detail->internal_notes)
            ids.push_back(n.id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Whether a team message or note of the list is the post: by this agent, with its text, and not
// there when it went.
bool is_post(const SidePost& post, const std::string& agent_id, const std::string& id,
             const api::HeldText& content, const api::Held<api::Person>& author) {
    if (!author || !author->id || *author->id != agent_id || content != post.text) return false;
    return !std::binary_search(post.earlier->begin(), post.earlier->end(), id);
}

bool shows(const Workspace& ws, const SidePost& post) {
    const auto& agent = ws.session.user.id;
    if (post.kind == PanelKind::TeamChat) {
        if (!ws.team_messages) return false;
        return std::ranges::any_of(*ws.team_messages, [&](const api::CollabMessage& m) {
            return is_post(post, agent, m.id, m.content, m.sender);
        });
    }
    if (!ws.detail) return false;
    return std::ranges::any_of(ws.detail->internal_notes, [&](const api::Note& n) {
        return is_post(post, agent, n.id, n.content, n.agent);
    });
}

// The team message or note went out whole but no answer came, so the service may hold it: posting
// it again could add it twice. Its text stays, and what it was posted to, asked for at once while
// its conversation is open, tells whether it arrived (settle_side).
Task side_unanswered(App& app, SidePost post) {
    auto* ws = app.screen.workspace();
    ws->error = i18n::Key::PostMayHaveArrived;
    const auto id = post.id;
    const auto kind = post.kind;
    ws->side_in_doubt = std::move(post);
    if (!is_open(*ws, id)) return Task::none(); // opening it again loads its thread
    // A live event may have reloaded it with the post in it already.
    if (settle_side(*ws)) return Task::none();
    if (kind == PanelKind::TeamChat) return app.load_team(id);
    return app.load_detail(id); // the notes come with the thread
}

} // namespace

bool settle_side(Workspace& ws) {
    if (!ws.side_in_doubt) return false;
    const auto& post = *ws.side_in_doubt;
    if (!post.earlier || !is_open(ws, post.id) || !shows(ws, post)) return false;
    // As its answer would have: the input empties, unless the agent has written something else
    // there since, and so does the note that it may have arrived.
    if (ws.panel == post.kind && text::trim(ws.side_input) == post.text) ws.side_input.clear();
    if (ws.error == i18n::Key::PostMayHaveArrived) ws.error.reset();
    ws.side_in_doubt.reset();
    return true;
}

bool settle(Workspace& ws, const std::string& id) {
    const auto doubt = ws.in_doubt.find(id);
    if (doubt == ws.in_doubt.end() || !is_open(ws, id) || !ws.detail) return false;
    if (!shows(*ws.detail, doubt->second, ws.session.user.id)) return false;
    // As its answer would have: what it took goes, and so does the error line.
    take_sent(ws, id, doubt->second);
    ws.in_doubt.erase(doubt);
    ws.error.reset();
    return true;
}

Task composer_action(App& app, Message::ComposerAction message) {
    auto* ws = app.screen.workspace();
    // While a reply is on its way its text must stay what was sent; moving and selecting are
    // harmless.
    if (ws->sending && message.action.is_edit()) return Task::none();
    ws->composer = toolkit::perform(std::move(ws->composer), message.action);
    return Task::none();
}

bool can_send(const Workspace& ws) {
    if (!ws.selected_id || ws.sending) return false;
    if (text::trim(ws.composer.text).empty() && ws.pending_files.empty()) return false;
    // A reply whose arrival is in doubt waits for the thread asked for to tell: sent again before
    // that answer, it could be stored twice.
    return !ws.in_doubt.contains(*ws.selected_id) || !ws.ledger.threads.contains(*ws.selected_id);
}

Task send(App& app) {
    auto* ws = app.screen.workspace();
    if (!can_send(*ws)) return Task::none();
    auto text = std::string(text::trim(ws->composer.text));
    ws->sending = true;
    // Sending it again is the agent's own answer to a reply whose arrival was in doubt.
    ws->in_doubt.erase(*ws->selected_id);
    std::optional<std::vector<std::string>> earlier;
    if (ws->detail) {
        earlier.emplace();
        earlier->reserve(ws->detail->messages.size());
        for (const auto& m : ws->detail->messages)
            earlier->push_back(m.id);
        std::sort(earlier->begin(), earlier->end());
    }
    // The files' bytes are shared with the pending list, not copied.
    ws->reply = ReplyInFlight{.id = *ws->selected_id,
                              .composer = ws->composer.text,
                              .files = ws->pending_files,
                              .text = text,
                              .earlier = std::move(earlier)};
    return perform(command::SendReply{.token = ws->session.token,
                                      .id = *ws->selected_id,
                                      .text = std::move(text),
                                      .files = ws->pending_files});
}

Task sent(App& app, Message::Sent message) {
    auto* ws = app.screen.workspace();
    ws->sending = false;
    auto reply = std::exchange(ws->reply, std::nullopt);
    if (reply && reply->id != message.id) reply.reset();
    if (!message.result) {
        if (message.result.error().outcome_unknown)
            return unanswered(app, message.id, std::move(reply));
        // The text and the files stay for another try, in their conversation.
        return app.fail(message.result.error());
    }
    take_sent(*ws, message.id, reply);
    if (is_open(*ws, message.id)) {
        ws->error.reset();
        // A live event may have reloaded the thread with the message already in it.
        if (ws->detail && !api::find_message(ws->detail->messages, message.result->id))
            ws->detail->messages.push_back(*message.result);
        // A thread asked for before the service stored the reply may still arrive without it.
        ledger::keep_reply(*ws, app.last_request, std::move(*message.result));
    }
    return batch({app.load_list(), app.load_previews()});
}

Task set_status(App& app, Message::SetStatus message) {
    auto* ws = app.screen.workspace();
    if (!ws->selected_id || ws->action_busy) return Task::none();
    ws->action_busy = true;
    return perform(command::SetStatus{
        .token = ws->session.token, .id = *ws->selected_id, .status = message.status});
}

Task take_over(App& app) {
    auto* ws = app.screen.workspace();
    if (!ws->selected_id || ws->action_busy) return Task::none();
    ws->action_busy = true;
    return perform(command::Assign{
        .token = ws->session.token, .id = *ws->selected_id, .agent_id = ws->session.user.id});
}

Task action_done(App& app, Message::ActionDone message) {
    auto* ws = app.screen.workspace();
    ws->action_busy = false;
    if (message.error) {
        auto failed = app.fail(*message.error);
        ws = app.screen.workspace();
        if (!message.error->outcome_unknown || !ws) return failed;
        // The service may have applied it. Setting a state twice does no harm, so nothing more is
        // needed than to show the service's own view, as a success would.
        std::vector<Task> tasks{app.load_list()};
        if (is_open(*ws, message.id)) tasks.push_back(app.load_detail(message.id));
        return batch(std::move(tasks));
    }
    ws->error.reset();
    // The new status shows only once the service's own view of it is loaded.
    std::vector<Task> tasks{app.load_list()};
    if (is_open(*ws, message.id)) tasks.push_back(app.load_detail(message.id));
    return batch(std::move(tasks));
}

Task side_input(App& app, Message::SideInput message) {
    auto* ws = app.screen.workspace();
    // The agent types here: the thread arriving later does not take the focus away.
    ws->focus_composer = false;
    if (ws->side_busy) return Task::none(); // the text on its way stays as it was sent
    ws->side_input = std::move(message.text);
    return Task::none();
}

Task submit_side(App& app) {
    auto* ws = app.screen.workspace();
    auto text = std::string(text::trim(ws->side_input));
    if (!ws->selected_id || !ws->panel || ws->side_busy || text.empty()) return Task::none();
    ws->side_busy = true;
    // Posting again is the agent's own answer to a post whose arrival was in doubt.
    ws->side_in_doubt.reset();
    ws->side_post = SidePost{.id = *ws->selected_id,
                             .kind = *ws->panel,
                             .input = ws->side_input,
                             .text = text,
                             .earlier = side_ids(*ws, *ws->panel)};
    return perform(command::PostSide{.token = ws->session.token,
                                     .id = *ws->selected_id,
                                     .kind = *ws->panel,
                                     .text = std::move(text)});
}

Task side_posted(App& app, Message::SidePosted message) {
    auto* ws = app.screen.workspace();
    ws->side_busy = false;
    auto posted = std::exchange(ws->side_post, std::nullopt);
    if (posted && (posted->id != message.id || posted->kind != message.kind)) posted.reset();
    if (message.error) {
        // The input keeps its text. Switching panels or conversations while the post was on its
        // way emptied it: back where it was written, the text is put back unless new text is there.
        if (posted && is_open(*ws, message.id) && ws->panel == message.kind &&
            text::trim(ws->side_input).empty())
            ws->side_input = posted->input;
        if (message.error->outcome_unknown && posted)
            return side_unanswered(app, std::move(*posted));
        return app.fail(*message.error);
    }
    if (!is_open(*ws, message.id)) return Task::none();
    ws->error.reset();
    // A switch of panel meanwhile holds the other kind's text, which was not posted.
    if (ws->panel == message.kind) ws->side_input.clear();
    // Notes come with the thread.
    if (message.kind == PanelKind::TeamChat) return app.load_team(message.id);
    return app.load_detail(message.id);
}

Task toggle_translation(App& app, Message::ToggleTranslation message) {
    auto* ws = app.screen.workspace();
    // Hiding a shown translation, or giving up a pending one whose answer is then dropped.
    if (ws->translations.erase(message.message_id) > 0) return Task::none();
    ws->translations.emplace(message.message_id, Translation::pending());
    return perform(command::Translate{.token = ws->session.token,
                                      .message_id = std::move(message.message_id),
                                      .language = std::string(i18n::code(app.language))});
}

Task translated(App& app, Message::Translated message) {
    auto* ws = app.screen.workspace();
    auto entry = ws->translations.find(message.message_id);
    if (entry == ws->translations.end()) return Task::none(); // toggled away or left
    if (!message.result) {
        ws->translations.erase(entry); // the translate control is offered again
        return app.fail(message.result.error());
    }
    entry->second = Translation::done(std::move(*message.result));
    return Task::none();
}

} // namespace bv::replies
