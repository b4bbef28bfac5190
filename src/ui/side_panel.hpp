#pragma once
// The side panel beside the chat pane: the open conversation's team chat or its internal notes,
// with an input to add to them. The visitor sees neither.

#include "i18n/i18n.hpp"
#include "toolkit/element.hpp"

#include <string>

namespace bv {
struct Workspace;
enum class PanelKind;
} // namespace bv

namespace bv::ui {

inline constexpr float side_panel_width = 300;

// The panel of `kind` for the open conversation.
toolkit::Element side_panel(Lang lang, const Workspace& workspace, PanelKind kind);

namespace panel {
// One outlined card: the author and the time above the content.
toolkit::Element entry(std::string author, std::string time, std::string content);
} // namespace panel

} // namespace bv::ui
