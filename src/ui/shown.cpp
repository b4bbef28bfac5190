#include "ui/shown.hpp"

#include "text/clip.hpp"

#include <initializer_list>

namespace bv::ui {

namespace {

std::optional<std::string>
first_non_blank(std::initializer_list<const std::optional<std::string>*> candidates) {
    for (const auto* c : candidates) {
        if (auto t = non_blank_line(*c)) return t;
    }
    return std::nullopt;
}

} // namespace

namespace {

// `text` cut to `limit` characters with break opportunities in its long words. They count
// towards the limit: a shown text never holds more characters than the limit.
std::string breakable_within(std::string_view text, std::size_t limit) {
    const auto kept = text::clip(text, limit);
    auto broken = text::breakable(kept);
    if (kept.size() == text.size() && text::clip(broken, limit).size() == broken.size())
        return broken;
    // Cut, and marked as cut: the ellipsis takes the last place.
    std::string out(text::clip(broken, limit - 1));
    out += text::ellipsis;
    return out;
}

} // namespace

std::string line(std::string_view text) {
    return breakable_within(text, text::line_limit);
}

std::string block(std::string_view text) {
    return breakable_within(text, text::block_limit);
}

std::optional<std::string> non_blank_line(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto kept = text::non_blank_line(*text);
    if (!kept) return std::nullopt;
    return breakable_within(*kept, text::line_limit);
}

std::optional<std::string> visitor_name(const api::Visitor& visitor) {
    return first_non_blank({&visitor.display_name, &visitor.user_name, &visitor.user_email});
}

std::optional<std::string> person_label(const api::Person& person) {
    return first_non_blank({&person.name, &person.email});
}

std::string attachment_name(const api::Attachment& attachment) {
    return first_non_blank({&attachment.original_name, &attachment.filename}).value_or("file");
}

std::string site_name(const api::Visitor* visitor) {
    if (!visitor || !visitor->site || !visitor->site->name) return {};
    return line(*visitor->site->name);
}

} // namespace bv::ui
