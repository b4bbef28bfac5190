#include "main/program.hpp"

#include "core/message.hpp"

namespace bv {

toolkit::Task AppProgram::update(const toolkit::Payload& message) {
    if (const auto* m = message.get<Message>()) return app_.update(*m);
    if (const auto* a = message.get<SessionAnswer>()) return app_.answer(*a);
    return toolkit::Task::none();
}

} // namespace bv
