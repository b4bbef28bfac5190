#pragma once
// Shorthands for the tasks the core returns.

#include "core/command.hpp"
#include "core/fields.hpp"
#include "core/message.hpp"
#include "toolkit/payload.hpp"
#include "toolkit/task.hpp"

#include <type_traits>
#include <utility>
#include <vector>

namespace bv {

// Work for the effect runner. Defined in tasks.cpp for the command and each of its kinds, so that
// a file asking for a command builds only the kind's own struct, not the command variant (whose
// copy, comparison and destruction visit every kind).
toolkit::Task perform(Command command);
template <class Kind>
requires(!std::is_same_v<Kind, Command>)
toolkit::Task perform(Kind command);

// A message delivered at once.
toolkit::Task deliver(Message message);

inline toolkit::Task act(toolkit::Action::Kind kind) {
    return toolkit::Task::act(toolkit::Action{.kind = kind, .text = {}, .on_appearance = nullptr});
}

// The keyboard focus into the field `id` (see core/fields.hpp) once the view is rendered.
inline toolkit::Task focus_widget(const char* id) {
    return toolkit::Task::act(toolkit::Action{
        .kind = toolkit::Action::Kind::FocusWidget, .text = id, .on_appearance = nullptr});
}

inline toolkit::Task batch(std::vector<toolkit::Task> tasks) {
    return toolkit::Task::batch(std::move(tasks));
}

} // namespace bv
