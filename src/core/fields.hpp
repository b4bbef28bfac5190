#pragma once
// Ids of the fields the core moves the keyboard focus into. The views give their fields these
// ids, so that a focus task finds the field that was rendered.

namespace bv {

inline constexpr const char* email_input_id = "email";
inline constexpr const char* password_input_id = "password";
inline constexpr const char* composer_id = "composer";

} // namespace bv
