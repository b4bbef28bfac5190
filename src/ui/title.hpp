#pragma once
// The window title: the product name, led by the unread sum while the inbox is shown.

#include <cstdint>
#include <string>

namespace bv::ui {

inline constexpr const char* product_name = "Brambleview";

// "(N) Brambleview" on the inbox with an unread sum N above 0, else "Brambleview". The sum is
// that of the listed conversations' unread counts, added as an unsigned 32-bit value.
std::string title(bool on_inbox, std::uint32_t unread_sum);

} // namespace bv::ui
