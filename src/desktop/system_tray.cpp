#include "desktop/system_tray.hpp"

#include "embedded/assets_tray.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstdio>
#include <string>

namespace bv::desktop {

namespace {

constexpr int icon_side = 32;

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The icon with the text on a red pill in its lower right corner, legible at tray size. Counts
// beyond two digits show as "99+", which is all the pill can hold.
QPixmap with_badge(const QPixmap& base, const QString& text) {
    QPixmap pixmap = base.copy();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(16);
    painter.setFont(font);
    const QString shown = text.size() > 2 ? QStringLiteral("99+") : text;
    const int height = 19;
    const int width =
        std::min(icon_side, std::max(height, QFontMetrics(font).horizontalAdvance(shown) + 6));
    const QRectF pill(icon_side - width, icon_side - height, width, height);
    QPainterPath path;
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), height / 2.0, height / 2.0);
    painter.fillPath(path, QColor(0xDC, 0x26, 0x26));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawPath(path);
    painter.drawText(pill, Qt::AlignCenter, shown);
    return pixmap;
}

class SystemTray : public bv::tray::Surface {
public:
    SystemTray(std::string_view open_label, std::string_view quit_label, QPixmap base)
        : base_(std::move(base)) {
        for (const auto& [id, label] :
             {std::pair{tray::open_id, open_label}, std::pair{tray::quit_id, quit_label}}) {
            auto* action = menu_.addAction(from_utf8(label));
            action->setObjectName(from_utf8(id));
            QObject::connect(action, &QAction::triggered, [id] { tray::choose(id); });
        }
        icon_.setContextMenu(&menu_);
        icon_.setIcon(QIcon(base_));
        icon_.setToolTip(QStringLiteral("Brambleview"));
        // A click on the icon itself opens the menu too, as a status bar item's click does.
        QObject::connect(&icon_, &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
                         });
        icon_.show();
    }

    bool set_tooltip(std::string_view text) override {
        icon_.setToolTip(from_utf8(text));
        return true;
    }

    bool set_title(std::string_view text) override {
        icon_.setIcon(QIcon(text.empty() ? base_ : with_badge(base_, from_utf8(text))));
        return true;
    }

private:
    QPixmap base_;
    QMenu menu_; // outlives the icon that shows it
    QSystemTrayIcon icon_;
};

// The embedded icon, or a null image when it cannot be decoded.
QImage embedded_icon() {
    QImage image;
    if (!image.loadFromData(assets_tray, static_cast<int>(assets_tray_size), "PNG")) return {};
    return image;
}

std::shared_ptr<bv::tray::Surface> fail(const char* reason) {
    const auto line = std::string("[brambleview] no tray icon: ") + reason + "\n";
    std::fputs(line.c_str(), stderr);
    return nullptr;
}

} // namespace

std::shared_ptr<bv::tray::Surface> system_tray(std::string_view open_label,
                                               std::string_view quit_label) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return fail("no application object");
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return fail("no system tray available");
    const QImage image = embedded_icon();
    if (image.isNull()) return fail("the icon image cannot be decoded");
    if (image.width() != icon_side || image.height() != icon_side)
        return fail("the icon image is not 32 by 32 pixels");
    return std::make_shared<SystemTray>(open_label, quit_label, QPixmap::fromImage(image));
}

QImage tray_icon(std::string_view title) {
    const QImage image = embedded_icon();
    if (image.isNull() || title.empty()) return image;
    return with_badge(QPixmap::fromImage(image), from_utf8(title)).toImage();
}

} // namespace bv::desktop
