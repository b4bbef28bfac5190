#include "ui/views.hpp"

// The inbox: the sidebar, the chat pane of the open conversation and, when one is open for it,
// the side panel.

#include "core/state.hpp"
#include "ui/chat.hpp"
#include "ui/side_panel.hpp"
#include "ui/sidebar.hpp"

namespace bv::ui {

using toolkit::Element;
using toolkit::Length;

Element workspace(Lang lang, const Workspace& ws, AutostartState autostart) {
    toolkit::Row row{.width = Length::fill(), .height = Length::fill()};
    row.children.push_back(Element(sidebar(lang, ws, autostart)).with_id(sidebar_id));
    row.children.push_back(toolkit::Rule{.horizontal = false});
    row.children.push_back(Element(toolkit::Container{.child = chat(lang, ws),
                                                      .width = Length::fill(),
                                                      .height = Length::fill()})
                               .with_id(chat_pane_id));
    if (ws.panel && ws.selected_id) {
        row.children.push_back(toolkit::Rule{.horizontal = false});
        row.children.push_back(Element(side_panel(lang, ws, *ws.panel)).with_id(side_panel_id));
    }
    return row;
}

} // namespace bv::ui
