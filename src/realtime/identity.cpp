#include "realtime/event.hpp"
#include "realtime/queue.hpp"
#include "text/digest.hpp"

namespace bv::realtime {

std::size_t hash(const Identity& identity) {
    return static_cast<std::size_t>(text::Digest()
                                        .text(identity.base_url)
                                        .text(identity.token)
                                        .text(identity.agent_id)
                                        .text(identity.tenant_id)
                                        .value());
}

void Commands::send(Command command) const {
    if (queue_) queue_->push(std::move(command));
}

} // namespace bv::realtime
