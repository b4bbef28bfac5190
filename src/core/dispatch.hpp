#pragma once
// The dispatch rule: on which screens each message is applied.

#include "core/message.hpp"

namespace bv {

enum class Scope {
    Inbox,    // results, live events and controls of the inbox; dropped on other screens
    SignIn,   // the sign-in card's own messages; dropped on other screens
    Anywhere, // applied on every screen
};

// A failed sign-in belongs to the card; a successful one opens the inbox from wherever it
// arrives. Copying a message writes the clipboard on any screen (its arm checks the screen). The
// end of a sign-out speaks to the card that the sign-out showed.
Scope scope(const Message& message);

} // namespace bv
