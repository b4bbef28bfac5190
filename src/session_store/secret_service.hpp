#pragma once
// What the Secret Service itself says about the item, besides QtKeychain. A locked collection
// hides its items from QtKeychain: reading one finds nothing, and deleting one "succeeds"
// while the item stays, to be found again once the collection is unlocked. The service's own
// search lists locked items too.

#include <chrono>
#include <optional>

namespace bv::session_store::detail {

// Whether the Secret Service holds the item, locked or not; none when it cannot be asked (no
// session bus, a keychain other than the Secret Service, an error, no answer within `deadline`).
// Blocks; never call it on the main thread.
std::optional<bool> secret_service_holds_item(std::chrono::milliseconds deadline);

} // namespace bv::session_store::detail
