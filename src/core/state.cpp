/*
 * Out-of-line definitions of the inbox's copy, move, destruction and equality, plus the three ways
 * to build a Screen: starting, the sign-in card with an optional error, and the inbox.
 */
#include "core/state.hpp"

namespace bv {

Workspace::Workspace() = default;
Workspace::Workspace(const Workspace& other) = default;
Workspace::Workspace(Workspace&& other) noexcept = default;
Workspace& Workspace::operator=(const Workspace& other) = default;
Workspace& Workspace::operator=(Workspace&& other) noexcept = default;
Workspace::~Workspace() = default;
// The defaulted comparison goes member by member in declaration order, so every field type must
// itself be comparable.
bool operator==(const Workspace&, const Workspace&) = default;

Screen Screen::starting() {
    return {Starting{}};
}

Screen Screen::sign_in(std::optional<i18n::Key> error) {
    return {bv::Login{.email = {}, .password = {}, .busy = false, .error = error}};
}

Screen Screen::inbox(bv::Workspace ws) {
    return {Workspace(std::move(ws))};
}

bool operator==(const Screen&, const Screen&) = default;

} // namespace bv
