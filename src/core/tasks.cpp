#include "core/tasks.hpp"

namespace bv {

toolkit::Task perform(Command command) {
    return toolkit::Task::perform(toolkit::Payload(std::move(command)));
}

template <class Kind>
requires(!std::is_same_v<Kind, Command>)
toolkit::Task perform(Kind command) {
    return perform(Command(std::move(command)));
}

static_assert(std::variant_size_v<Command> == 21, "every kind of command is instantiated below");
template toolkit::Task perform(command::Restore);
template toolkit::Task perform(command::SignIn);
template toolkit::Task perform(command::StoreToken);
template toolkit::Task perform(command::ClearToken);
template toolkit::Task perform(command::ForgetSession);
template toolkit::Task perform(command::ReadAutostart);
template toolkit::Task perform(command::NotificationPermission);
template toolkit::Task perform(command::LoadList);
template toolkit::Task perform(command::LoadDetail);
template toolkit::Task perform(command::LoadTeam);
template toolkit::Task perform(command::MarkRead);
template toolkit::Task perform(command::LoadPreview);
template toolkit::Task perform(command::SendReply);
template toolkit::Task perform(command::SetStatus);
template toolkit::Task perform(command::Assign);
template toolkit::Task perform(command::PostSide);
template toolkit::Task perform(command::Translate);
template toolkit::Task perform(command::ReadFiles);
template toolkit::Task perform(command::Notify);
template toolkit::Task perform(command::SetAutostart);
template toolkit::Task perform(command::OpenLink);

toolkit::Task deliver(Message message) {
    return toolkit::Task::done(toolkit::Payload(std::move(message)));
}

} // namespace bv
