#pragma once
// The platform's status bar item behind the core's `tray::Surface`: a QSystemTrayIcon with the
// embedded 32x32 icon and a menu whose two items feed `tray::choose`. Linked only by the program,
// never by the core. Install it once at start, before the event loop runs:
//
//     bv::tray::install_factory(&bv::desktop::system_tray);
//
// The platforms Qt reaches here (XEmbed trays, StatusNotifier hosts) show no text beside an
// icon, so the title is drawn onto the icon as a small badge in its lower right corner.

#include "desktop/tray.hpp"

#include <memory>
#include <string_view>

class QImage;

namespace bv::desktop {

// Main thread only, with the application object alive. With no system tray (the offscreen
// platform, a desktop without a tray) or an icon that cannot be decoded it writes
// "[brambleview] no tray icon: " and the reason to standard error and gives none.
std::shared_ptr<bv::tray::Surface> system_tray(std::string_view open_label,
                                               std::string_view quit_label);

// The icon as the tray shows it for a title: the embedded icon alone for an empty title, else
// with the title drawn on its badge. Main thread only, with the application object alive; a null
// image when the embedded icon cannot be decoded.
QImage tray_icon(std::string_view title);

} // namespace bv::desktop
