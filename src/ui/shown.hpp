#pragma once
// What the views show of the service's records, bounded before it reaches the layout: the same
// choices as the records' own methods (the first non-blank name, trimmed), but reading no more of
// each text than a line can show, so one visitor's enormous name costs what a short one costs.
// A one-line text comes isolated (text/isolate.hpp): put beside our own words or a size label, its
// direction controls and right-to-left letters cannot reorder them.

#include "api/records.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bv::ui {

// A text shown on one line as stored (no trimming), cut to the line limit and isolated.
std::string line(std::string_view text);
// A text shown over several lines as stored, cut to the block limit; a paragraph of its own,
// laid out in its own direction, so not isolated.
std::string block(std::string_view text);
// Trimmed, cut to the line limit and isolated; none when blank.
std::optional<std::string> non_blank_line(const std::optional<std::string>& text);

// Visitor::name: displayName, userName, userEmail, the first that is not blank.
std::optional<std::string> visitor_name(const api::Visitor& visitor);
// Person::label: name, then email.
std::optional<std::string> person_label(const api::Person& person);
// A file name on one line, trimmed, cut and isolated, "file" when blank, with its explicit direction controls (embeddings, overrides,
// isolates) taken out. A file name needs none of them; in one they only disguise the kind of file,
// as "\u202Egnp.exe" reads "exe.png" even inside its own isolate.
std::string file_name(std::string_view text);
// Attachment::name: originalName, then filename, else "file"; shown as file_name().
std::string attachment_name(const api::Attachment& attachment);
// The visitor's site name as stored, or empty (also without a visitor).
std::string site_name(const api::Visitor* visitor);

} // namespace bv::ui
