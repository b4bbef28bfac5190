/*
 * Builds the window title from the inbox flag and the unread sum.
 */
#include "ui/title.hpp"

namespace bv::ui {

std::string title(bool on_inbox, std::uint32_t unread_sum) {
    // For example, on the inbox with a sum of 3 the title is "(3) Brambleview".
    if (!on_inbox || unread_sum == 0) return product_name;
    return "(" + std::to_string(unread_sum) + ") " + product_name;
}

} // namespace bv::ui
