#include "ui/shown.hpp"

#include "text/clip.hpp"

#include <initializer_list>

namespace bv::ui {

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

// A present text trimmed and cut to the line limit; none when blank.
std::optional<std::string> present_line(std::string_view text) {
    auto kept = text::non_blank_line(text);
    if (!kept) return std::nullopt;
    return breakable_within(*kept, text::line_limit);
}

// The first of the texts that are present (not null) that is not blank, as present_line.
std::optional<std::string> first_non_blank(std::initializer_list<const std::string*> candidates) {
    for (const auto* c : candidates) {
        if (!c) continue;
        if (auto t = present_line(*c)) return t;
    }
    return std::nullopt;
}

const std::string* present(const std::optional<std::string>& text) {
    return text ? &*text : nullptr;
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
    return present_line(*text);
}

std::optional<std::string> visitor_name(const api::Visitor& visitor) {
    return first_non_blank(
        {present(visitor.display_name), present(visitor.user_name), present(visitor.user_email)});
}

std::optional<std::string> person_label(const api::Person& person) {
    return first_non_blank({present(person.name), present(person.email)});
}

std::string attachment_name(const api::Attachment& attachment) {
    return first_non_blank({attachment.original_name.get(), attachment.filename.get()})
        .value_or("file");
}

std::string site_name(const api::Visitor* visitor) {
    if (!visitor || !visitor->site || !visitor->site->name) return {};
    return line(*visitor->site->name);
}

} // namespace bv::ui
