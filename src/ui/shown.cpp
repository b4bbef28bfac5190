#include "ui/shown.hpp"

#include "text/clip.hpp"
#include "text/isolate.hpp"

#include <initializer_list>

namespace bv::ui {

namespace {

// A present text trimmed, cut to the line limit and isolated; none when blank.
std::optional<std::string> present_line(std::string_view text) {
    auto shown = text::non_blank_line(text);
    if (!shown) return std::nullopt;
    return text::isolate(*shown);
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
    return text::isolate(text::shorten(text, text::line_limit));
}

std::string block(std::string_view text) {
    return text::shorten(text, text::block_limit);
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
        .value_or(text::isolate("file"));
}

std::string site_name(const api::Visitor* visitor) {
    if (!visitor || !visitor->site || !visitor->site->name) return {};
    return line(*visitor->site->name);
}

} // namespace bv::ui
