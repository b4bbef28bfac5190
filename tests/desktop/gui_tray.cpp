// The status bar item on a real XEmbed tray (trayer under Xvfb, started by tray_env.sh): the icon
// docks, its badge shows on screen, the tooltip follows the text it is given, and both menu items
// reach the menu stream when clicked. Without a tray (the offscreen platform) creation fails with
// one line.

#include "desktop/system_tray.hpp"
#include "support/support.hpp"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace bv::desktop {
namespace {

class Application : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "desktop_tray";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
const auto* const application = ::testing::AddGlobalTestEnvironment(new Application);

// Runs the event loop until `done` holds or thirty seconds pass.
bool pump_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The widget Qt shows for the icon, or none.
QWidget* icon_widget() {
    for (auto* widget : QApplication::topLevelWidgets())
        if (QByteArray(widget->metaObject()->className()) == "QSystemTrayIconSys" &&
            widget->isVisible())
            return widget;
    return nullptr;
}

// The icon's widget once the tray has taken it in (it then no longer sits at the origin).
QWidget* docked_icon() {
    auto* widget = icon_widget();
    return widget && widget->mapToGlobal(QPoint(0, 0)) != QPoint(0, 0) ? widget : nullptr;
}

QRect on_screen(QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// What the display shows at the icon's place.
QImage grab(const QRect& rect) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels of the badge's red in the lower right quarter of the icon.
int badge_pixels(const QImage& image) {
    int n = 0;
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++n;
        }
    return n;
}

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(' ').toStdString();
}

void click(QPoint at, int button) {
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
             QString::number(button)});
}

struct Received {
    std::mutex mutex;
    std::vector<TrayCommand> commands;
    std::size_t size() {
        const std::lock_guard lock(mutex);
        return commands.size();
    }
};

TEST(SystemTray, DocksWithBadgeTooltipAndMenu) {
    ASSERT_TRUE(pump_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
        << "trayer did not come up";
    ::testing::internal::CaptureStderr();
    auto surface = system_tray("Brambleview öffnen", "Beenden");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(surface, nullptr);

    QWidget* icon = nullptr;
    ASSERT_TRUE(pump_until([&] { return (icon = docked_icon()) != nullptr; }))
        << "the icon never docked";
    const QRect place = on_screen(icon);
    EXPECT_LT(place.top(), 32) << "in the tray at the top edge";
    const int screen_width = QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_GT(place.left(), screen_width - 120 - 1) << "in the tray at the right";

    // The count appears on the icon and goes again.
    QDir().mkpath(BV_SCREENSHOT_DIR);
    EXPECT_EQ(badge_pixels(grab(place)), 0) << "no badge at first";
    EXPECT_TRUE(surface->set_title("3"));
    ASSERT_TRUE(pump_until([&] { return badge_pixels(grab(place)) > 20; })) << "no badge on screen";
    QGuiApplication::primaryScreen()
        ->grabWindow(0, screen_width - 160, 0, 160, 48)
        .scaled(640, 192)
        .save(QStringLiteral(BV_SCREENSHOT_DIR "/tray_badge.png"));
    EXPECT_TRUE(surface->set_title("128"));
    ASSERT_TRUE(pump_until([&] { return badge_pixels(grab(place)) > 40; }))
        << "a wider badge for a long count";
    EXPECT_TRUE(surface->set_title(""));
    ASSERT_TRUE(pump_until([&] { return badge_pixels(grab(place)) == 0; }))
        << "the badge stays at 0";

    // The tooltip shows what it was last given when the pointer rests on the icon.
    EXPECT_TRUE(surface->set_tooltip("Brambleview (3)"));
    xdotool(
        {"mousemove", QString::number(place.center().x()), QString::number(place.center().y())});
    ASSERT_TRUE(pump_until([] { return QToolTip::isVisible(); })) << "no tooltip";
    EXPECT_EQ(QToolTip::text().toStdString(), "Brambleview (3)");

    // Both items, clicked in the menu that a right or a left click opens, reach the stream.
    Received received;
    const auto stream = tray::events([&](TrayCommand command) {
        const std::lock_guard lock(received.mutex);
        received.commands.push_back(command);
        return true;
    });
    struct Case {
        std::string name;
        int button;
        QString item;
        TrayCommand command;
    };
    const std::vector<Case> cases = {
        {"right click, quit", 3, "quit", TrayCommand::Quit},
        {"left click, open", 1, "open", TrayCommand::Open},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        click(place.center(), c.button);
        QMenu* menu = nullptr;
        ASSERT_TRUE(pump_until([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        })) << c.name
            << ": no menu";
        const auto actions = menu->actions();
        ASSERT_EQ(actions.size(), 2) << c.name;
        EXPECT_EQ(actions[0]->text().toStdString(), "Brambleview öffnen") << c.name;
        EXPECT_EQ(actions[1]->text().toStdString(), "Beenden") << c.name;
        QAction* item = menu->findChild<QAction*>(c.item);
        ASSERT_NE(item, nullptr) << c.name;
        click(menu->mapToGlobal(menu->actionGeometry(item).center()), 1);
        ASSERT_TRUE(pump_until([&] { return received.size() == i + 1; })) << c.name;
        const std::lock_guard lock(received.mutex);
        EXPECT_EQ(received.commands.back(), c.command) << c.name;
    }

    surface.reset();
    ASSERT_TRUE(pump_until([] { return icon_widget() == nullptr; }))
        << "dropping the surface removes the icon";
}

TEST(NoSystemTray, CreationFailsWithOneLine) {
    ::testing::internal::CaptureStderr();
    const auto surface = system_tray("Open Brambleview", "Quit");
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[brambleview] no tray icon: no system tray available\n");
}

// The badge as drawn, compared drawing with drawing: a count of three digits or more shows as
// "99+", whatever its digits, and every other title as it is.
TEST(TrayBadge, ACountBeyondTwoDigitsIsDrawnAs99Plus) {
    const QImage plain = tray_icon("");
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(plain.size(), QSize(32, 32));
    struct Case {
        const char* title;
        const char* drawn_as; // a title whose drawing it must equal, if any
        const char* unlike;   // a title whose drawing it must differ from
    };
    const Case cases[] = {
        {"128", "99+", "12"},   {"100", "99+", "10"}, {"1000", "99+", "99"},
        {"99", nullptr, "99+"}, {"3", nullptr, "8"},  {"12", nullptr, "99+"},
    };
    for (const auto& c : cases) {
        const QImage drawn = tray_icon(c.title);
        EXPECT_TRUE(drawn != plain) << c.title << ": no badge";
        if (c.drawn_as) {
            EXPECT_TRUE(drawn == tray_icon(c.drawn_as))
                << c.title << " is not drawn as " << c.drawn_as;
        }
        EXPECT_TRUE(drawn != tray_icon(c.unlike)) << c.title << " is drawn as " << c.unlike;
    }
}

} // namespace
} // namespace bv::desktop
