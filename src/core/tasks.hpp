#pragma once
// Shorthands for the tasks the core returns.

#include "core/command.hpp"
#include "core/fields.hpp"
#include "core/message.hpp"
#include "toolkit/payload.hpp"
#include "toolkit/task.hpp"

#include <utility>
#include <vector>

namespace bv {

// Work for the effect runner.
inline toolkit::Task perform(Command command) {
    return toolkit::Task::perform(toolkit::Payload(std::move(command)));
}

// A message delivered at once.
inline toolkit::Task deliver(Message message) {
    return toolkit::Task::done(toolkit::Payload(std::move(message)));
}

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
