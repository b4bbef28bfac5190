#pragma once
// The reply that the service's assistant (Draftsmith) drafted for the open conversation, read
// from the conversation's free-form metadata, and the two arms of its banner: using the draft
// puts it into the composer, hiding it hides it. Nothing is cached: the metadata is read again
// whenever the draft is asked for, so a reloaded detail is always what counts. Metadata that came
// as JSON text in a string is read in the form the reader parsed it into, never parsed here.

#include "api/records.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/task.hpp"

#include <optional>
#include <string>

namespace bv {

struct Draft {
    std::string text;           // trimmed; never empty
    std::string for_message_id; // the api::Message it answers, as stored in the draft
    bool low_confidence = false;
    friend bool operator==(const Draft&, const Draft&) = default;
};

// The draft that the detail offers: a finished draft ("status" "DONE") that was not sent
// automatically, with a non-blank text, answering a message of the thread that no agent's or
// assistant's message has followed since. Any other shape of the metadata gives none.
std::optional<Draft> draft(const api::ConversationDetail& detail);

// The draft of the open conversation unless the agent already used or hid the draft for that
// message; none while the detail loads.
std::optional<Draft> draft(const Workspace& workspace);

namespace ai_draft {

// Message::UseDraft: the composer keeps its text without trailing white space and gets the
// draft on a line of its own (or the draft alone when it was blank); the banner goes away.
toolkit::Task use(App& app);
// Message::HideDraft: the banner goes away for the draft shown now.
toolkit::Task hide(App& app);

} // namespace ai_draft

} // namespace bv
