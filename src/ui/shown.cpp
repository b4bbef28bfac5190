/*
 * Prepares text from outside for display. line() shortens and isolates one-line text, and block()
 * only shortens longer text. The name helpers pick the first non-blank candidate among several
 * optional fields and trim, cut and isolate it. File and attachment names are also stripped of
 * direction-control characters first. When nothing usable is left, they fall back to an isolated
 * "file".
 */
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

// U+202A-U+202E and U+2066-U+2069, in UTF-8: E2 80 AA-AE and E2 81 A6-A9.
bool direction_control(std::string_view text, std::size_t i) {
    // At least three bytes must remain from `i`: at i = size - 3, i + 2 = size - 1 still passes.
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xE2) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

// Reads no more of the text than non_blank_line looks at; a cut shows as "…".
std::string without_direction_controls(std::string_view text) {
    // Bounding the window keeps the loop's cost fixed however long the input is.
    const auto window = text::clip(text, 4 * text::line_limit);
    std::string out;
    out.reserve(window.size() + text::ellipsis.size());
    for (std::size_t i = 0; i < window.size();) {
        if (direction_control(window, i)) {
            // Skips all three bytes, so no partial sequence is left behind.
            i += 3;
            continue;
        }
        out += window[i++];
    }
    // The ellipsis is added only when the window dropped part of the input.
    if (window.size() < text.size()) out += text::ellipsis;
    return out;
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
    // Display name first, then user name, then email; the first one that is not blank wins.
    return first_non_blank(
        {present(visitor.display_name), present(visitor.user_name), present(visitor.user_email)});
}

std::optional<std::string> person_label(const api::Person& person) {
    return first_non_blank({present(person.name), present(person.email)});
}

std::string file_name(std::string_view text) {
    return present_line(without_direction_controls(text)).value_or(text::isolate("file"));
}

std::string attachment_name(const api::Attachment& attachment) {
    // The original name is preferred over the stored filename.
    for (const auto* name : {attachment.original_name.get(), attachment.filename.get()}) {
        if (!name) continue;
        if (auto shown = present_line(without_direction_controls(*name))) return *shown;
    }
    return text::isolate("file");
}

std::string site_name(const api::Visitor* visitor) {
    // Any missing link from visitor to site name gives an empty string.
    if (!visitor || !visitor->site || !visitor->site->name) return {};
    return line(*visitor->site->name);
}

} // namespace bv::ui
