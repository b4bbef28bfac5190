// One piece: the loop that applies messages, renders and runs tasks and subscriptions, and the
// calls that drive it from outside (typing, clicks, screenshots), share its private state.

#include "toolkit/qt/runtime.hpp"

#include "toolkit/qt/convert.hpp"
#include "toolkit/qt/renderer.hpp"
#include "toolkit/qt/streams.hpp"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <deque>
#include <map>
#include <set>

namespace bv::toolkit {
namespace {

// The main window. A close request never closes it: the program decides what it means.
class Window : public QWidget {
public:
    std::function<void()> on_close;
    std::function<void(bool)> on_focus;
    std::function<void()> on_system_palette;

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (on_close) on_close();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && on_focus) on_focus(true);
        if (event->type() == QEvent::WindowDeactivate && on_focus) on_focus(false);
        if (event->type() == QEvent::ApplicationPaletteChange && on_system_palette) {
            on_system_palette();
        }
        return QWidget::event(event);
    }
};

QPalette palette_of(const Theme& theme) {
    using qt::to_qcolor;
    const auto& bg = theme.extended.background;
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, to_qcolor(bg.base.color));
        p.setColor(group, QPalette::WindowText, to_qcolor(bg.base.text));
        p.setColor(group, QPalette::Base, to_qcolor(bg.base.color));
        p.setColor(group, QPalette::AlternateBase, to_qcolor(bg.weak.color));
        p.setColor(group, QPalette::Text, to_qcolor(bg.base.text));
        p.setColor(group, QPalette::Button, to_qcolor(bg.weak.color));
        p.setColor(group, QPalette::ButtonText, to_qcolor(bg.base.text));
        p.setColor(group, QPalette::Light, to_qcolor(bg.weak.color));
        p.setColor(group, QPalette::Midlight, to_qcolor(bg.weak.color));
        p.setColor(group, QPalette::Mid, to_qcolor(bg.strong.color));
        p.setColor(group, QPalette::Dark, to_qcolor(bg.strong.color));
        p.setColor(group, QPalette::Shadow, to_qcolor(bg.strong.color));
        p.setColor(group, QPalette::Highlight, to_qcolor(theme.palette.primary));
        p.setColor(group, QPalette::HighlightedText, to_qcolor(theme.extended.primary.base.text));
        p.setColor(group, QPalette::PlaceholderText, to_qcolor(bg.base.text.with_alpha(0.45f)));
        p.setColor(group, QPalette::Link, to_qcolor(theme.palette.primary));
        p.setColor(group, QPalette::ToolTipBase, to_qcolor(bg.weak.color));
        p.setColor(group, QPalette::ToolTipText, to_qcolor(bg.base.text));
    }
    p.setColor(QPalette::Disabled, QPalette::Text, to_qcolor(bg.base.text.with_alpha(0.5f)));
    p.setColor(QPalette::Disabled, QPalette::WindowText, to_qcolor(bg.base.text.with_alpha(0.5f)));
    return p;
}

// A window icon only from exactly 4 * width * height bytes of RGBA.
QIcon icon_of(std::span<const std::uint8_t> encoded) {
    if (encoded.empty()) return {};
    QImage image = QImage::fromData(encoded.data(), static_cast<int>(encoded.size()));
    if (image.isNull()) return {};
    image = image.convertToFormat(QImage::Format_RGBA8888);
    const auto expected = qsizetype{4} * image.width() * image.height();
    if (image.isNull() || expected == 0 || image.sizeInBytes() != expected) return {};
    return QIcon(QPixmap::fromImage(image));
}

constexpr WindowId main_window_id = 1;

// The executor answers every command itself, failures included; this is the last resort when
// even that threw (or the answer could not be posted). The program may now wait for an answer
// that never comes, so the log says so. Nothing of the command is written: it may hold secrets.
void unanswered() noexcept {
    std::fputs("[brambleview] a command ended without an answer\n", stderr);
}

} // namespace

class Runtime::Impl : public QObject {
public:
    Impl(Program& program, Executor executor, const WindowSettings& settings)
        : program_(program), executor_(std::move(executor)) {
        gate_ = std::make_shared<qt::Gate>(
            this, [this](Payload message, std::shared_ptr<qt::SinkImpl> sink) {
                enqueue(std::move(message), std::move(sink));
            });
        window_ = std::make_unique<Window>();
        window_->resize(settings.width, settings.height);
        window_->setMinimumSize(settings.min_width, settings.min_height);
        window_->setWindowIcon(icon_of(settings.icon));
        window_->on_close = [this] {
            for_each_running(Subscription::Kind::CloseRequests, [this](const Subscription& s) {
                if (s.on_close) enqueue(s.on_close(main_window_id));
            });
        };
        window_->on_focus = [this](bool focused) {
            for_each_running(Subscription::Kind::WindowFocus, [&](const Subscription& s) {
                if (s.on_focus) enqueue(s.on_focus(focused));
            });
        };
        appearance_ = new qt::AppearanceWatcher(
            [this](Appearance appearance) {
                for_each_running(Subscription::Kind::Appearance, [&](const Subscription& s) {
                    if (s.on_appearance) enqueue(s.on_appearance(appearance));
                });
            },
            this);
        window_->on_system_palette = [this] { appearance_->palette_changed(); };
        renderer_ = std::make_unique<qt::Renderer>(
            window_.get(), [this](Payload message) { enqueue(std::move(message)); });
    }

    ~Impl() override {
        gate_->close();
        for (auto& [key, running] : running_)
            stop(running);
        running_.clear();
        renderer_.reset();
        window_.reset();
    }

    void start(Task task) {
        refresh();
        window_->show();
        run(task);
    }

    void enqueue(Payload message, std::shared_ptr<qt::SinkImpl> sink = {}) {
        queue_.push_back({std::move(message), std::move(sink)});
        if (!flush_scheduled_) {
            flush_scheduled_ = true;
            QMetaObject::invokeMethod(
                this, [this] { flush(); }, Qt::QueuedConnection);
        }
    }

    void post(Payload message) { gate_->post(std::move(message)); }

    QWidget* window() const { return window_.get(); }
    bool quit_requested() const { return quit_requested_; }
    std::size_t renders() const { return renders_; }

private:
    struct Queued {
        Payload message;
        std::shared_ptr<qt::SinkImpl> sink; // set for items of a custom stream
    };
    struct Running {
        Subscription subscription;
        std::shared_ptr<qt::SinkImpl> sink;
        std::unique_ptr<Stream> stream;
        std::unique_ptr<QTimer> timer;
    };

    // One batch: every queued message through update, then one render, then the tasks.
    void flush() {
        flush_scheduled_ = false;
        if (queue_.empty()) return;
        std::vector<Task> tasks;
        while (!queue_.empty()) {
            Queued item = std::move(queue_.front());
            queue_.pop_front();
            if (item.sink) {
                if (item.sink->stopped()) continue; // its stream was dropped
                item.sink->delivered();
            }
            Task task = program_.update(item.message);
            if (!task.is_none()) tasks.push_back(std::move(task));
        }
        refresh();
        for (const Task& task : tasks)
            run(task);
    }

    void refresh() {
        diff_subscriptions();
        const std::string title = program_.title();
        if (title != title_) {
            title_ = title;
            window_->setWindowTitle(qt::to_qstring(title));
        }
        const Theme theme = program_.theme();
        if (renderer_->set_theme(theme)) window_->setPalette(palette_of(theme));
        renderer_->render(program_.view());
        ++renders_;
    }

    void diff_subscriptions() {
        std::set<std::string> declared;
        for (Subscription& s : program_.subscriptions()) {
            if (!declared.insert(s.key).second) continue; // the first declaration counts
            if (auto it = running_.find(s.key); it != running_.end()) {
                // Keeps running; later items use the latest mapping.
                Subscription& kept = it->second.subscription;
                kept.on_focus = s.on_focus;
                kept.on_appearance = s.on_appearance;
                kept.on_close = s.on_close;
                kept.tick = std::move(s.tick);
                continue;
            }
            std::string key = s.key;
            Running running{std::move(s), nullptr, nullptr, nullptr};
            begin(key, running);
            running_.emplace(std::move(key), std::move(running));
        }
        for (auto it = running_.begin(); it != running_.end();) {
            if (declared.contains(it->first)) {
                ++it;
            } else {
                stop(it->second);
                it = running_.erase(it);
            }
        }
    }

    void begin(const std::string& key, Running& running) {
        const Subscription& s = running.subscription;
        switch (s.kind) {
        case Subscription::Kind::Timer: {
            running.timer = std::make_unique<QTimer>();
            // Precise: a coarse timer may fire a little early, before a whole period has passed.
            running.timer->setTimerType(Qt::PreciseTimer);
            // Qt never fires a late timer more than once: ticks missed while busy are skipped.
            running.timer->setInterval(
                std::max<std::chrono::milliseconds>(s.period, std::chrono::milliseconds(1)));
            QObject::connect(running.timer.get(), &QTimer::timeout, this, [this, key] {
                if (auto it = running_.find(key); it != running_.end()) {
                    enqueue(it->second.subscription.tick);
                }
            });
            running.timer->start();
            break;
        }
        case Subscription::Kind::Custom:
            running.sink = std::make_shared<qt::SinkImpl>(s.capacity, gate_);
            if (s.start) running.stream = s.start(running.sink);
            break;
        default:
            break; // fed by the window and the appearance watcher while declared
        }
    }

    static void stop(Running& running) {
        // The sink first: a stream blocked in `send` returns, so its destructor can join.
        if (running.sink) running.sink->stop();
        running.stream.reset();
        running.timer.reset();
    }

    template <class F>
    void for_each_running(Subscription::Kind kind, F&& f) {
        for (auto& [key, running] : running_) {
            if (running.subscription.kind == kind) f(running.subscription);
        }
    }

    void run(const Task& task) {
        std::visit(
            [this](const auto& work) {
                using W = std::decay_t<decltype(work)>;
                if constexpr (std::is_same_v<W, Task::Batch>) {
                    for (const Task& member : work.tasks)
                        run(member);
                } else if constexpr (std::is_same_v<W, Task::Perform>) {
                    perform(work.command);
                } else if constexpr (std::is_same_v<W, Task::Deliver>) {
                    enqueue(work.message);
                } else if constexpr (std::is_same_v<W, Action>) {
                    act(work);
                }
            },
            task.work);
    }

    void perform(const Payload& command) {
        const Lane lane = executor_.lane ? executor_.lane(command) : Lane::Service;
        auto& pool = lane == Lane::Blocking  ? blocking_pool_
                     : lane == Lane::Ordered ? ordered_pool_
                                             : service_pool_;
        const bool queued = pool.submit([run = executor_.run, command, gate = gate_] {
            try {
                Payload result = run(command);
                if (!result.empty()) gate->post(std::move(result));
            } catch (...) {
                unanswered();
            }
        });
        if (queued) return;
        // No thread to run it, now or later: the executor answers for it (and says so).
        if (!executor_.refused) {
            std::fputs("[brambleview] a command could not be started: no thread for it\n", stderr);
            return;
        }
        try {
            Payload answer = executor_.refused(command);
            if (!answer.empty()) enqueue(std::move(answer));
        } catch (...) {
            unanswered();
        }
    }

    void act(const Action& action) {
        switch (action.kind) {
        case Action::Kind::Minimise:
            window_->showMinimized();
            break;
        case Action::Kind::Unminimise:
            window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
            window_->show();
            break;
        case Action::Kind::Focus:
            window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) |
                                    Qt::WindowActive);
            window_->show();
            window_->raise();
            window_->activateWindow();
            break;
        case Action::Kind::FocusWidget:
            // Tasks run after the render of their batch, so a field of the view just shown is
            // there. In a window not active now, it gets the focus when the window is activated.
            if (auto* w = window_->findChild<QWidget*>(qt::to_qstring(action.text))) {
                w->setFocus(Qt::OtherFocusReason);
            }
            break;
        case Action::Kind::WriteClipboard:
            QGuiApplication::clipboard()->setText(qt::to_qstring(action.text));
            break;
        case Action::Kind::QueryAppearance:
            if (auto map = action.on_appearance) {
                appearance_->query([this, map](Appearance a) { enqueue(map(a)); });
            }
            break;
        case Action::Kind::Quit:
            quit_requested_ = true;
            QCoreApplication::exit(0);
            break;
        case Action::Kind::PickFiles:
            pick_files(action);
            break;
        }
    }

    // Window-modal and opened with `open()`, so the event loop keeps running (live events, timers)
    // while the agent chooses. Whatever way it closes, `on_files` runs exactly once.
    void pick_files(const Action& action) {
        auto* dialog = new QFileDialog(window_.get());
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        const auto then = action.on_files;
        QObject::connect(dialog, &QFileDialog::finished, window_.get(),
                         [this, dialog, then, text = action.text](int result) {
                             std::vector<std::string> paths;
                             if (result == QDialog::Accepted) {
                                 for (const auto& file : dialog->selectedFiles())
                                     paths.push_back(file.toStdString());
                             }
                             if (then) run(then(text, std::move(paths)));
                         });
        dialog->open();
    }

    Program& program_;
    Executor executor_;
    std::shared_ptr<qt::Gate> gate_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<qt::Renderer> renderer_;
    qt::AppearanceWatcher* appearance_ = nullptr;
    // Service calls: each holds its thread until the HTTP client has its answer, and the
    // program's client runs six transfers at once (one per connection it keeps), so more threads
    // would only wait there. The rest: keychain, files, decoding and desktop calls, a few
    // at a time, so a hung keychain holds up neither the service calls nor all of its own kind.
    qt::WorkerPool service_pool_{6};
    qt::WorkerPool blocking_pool_{4};
    // One thread, so its jobs run one after the other in the order they were asked for.
    qt::WorkerPool ordered_pool_{1};
    std::deque<Queued> queue_;
    bool flush_scheduled_ = false;
    std::map<std::string, Running> running_;
    std::string title_;
    bool quit_requested_ = false;
    std::size_t renders_ = 0;
};

// ---------------------------------------------------------------------------------------------

QApplication& Runtime::application() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "brambleview";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives for the rest of the process
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    Q_ASSERT(app);
    if (app->style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        // One look on every platform; colours come from the theme's palette.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    QApplication::setQuitOnLastWindowClosed(false);
    return *app;
}

Runtime::Runtime(Program& program, Executor executor, WindowSettings settings)
    : impl_(std::make_unique<Impl>(program, std::move(executor), settings)) {}

Runtime::~Runtime() = default;

void Runtime::start(Task task) {
    impl_->start(std::move(task));
}

void Runtime::post(Payload message) {
    impl_->post(std::move(message));
}

QWidget* Runtime::window() const {
    return impl_->window();
}

QWidget* Runtime::find(std::string_view id) const {
    const QString name = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
    return impl_->window()->findChild<QWidget*>(name);
}

namespace {

void send_key(QWidget* w, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

bool Runtime::type(std::string_view id, std::string_view text) {
    QWidget* w = find(id);
    if (!w) return false;
    w->setFocus(Qt::OtherFocusReason);
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (qsizetype i = 0; i < all.size(); ++i) {
        QString one(all[i]);
        if (all[i].isHighSurrogate() && i + 1 < all.size()) one += all[++i];
        if (one == QStringLiteral("\n")) {
            send_key(w, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            continue;
        }
        const char16_t c = one[0].toUpper().unicode();
        const int key = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' '
                            ? static_cast<int>(c)
                            : Qt::Key_unknown;
        send_key(w, key, Qt::NoModifier, one);
    }
    return true;
}

bool Runtime::press_key(std::string_view id, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* w = find(id);
    if (!w) return false;
    w->setFocus(Qt::OtherFocusReason);
    QString text;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) text = QStringLiteral("\r");
    send_key(w, key, modifiers, text);
    return true;
}

bool Runtime::click(std::string_view id) {
    QWidget* w = find(id);
    if (!w || !w->isVisible()) return false;
    const QPointF local = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    return true;
}

bool Runtime::hover(std::string_view id) {
    QWidget* w = find(id);
    if (!w || !w->isVisible()) return false;
    const QPointF local = QRectF(w->rect()).center();
    w->setAttribute(Qt::WA_UnderMouse, true);
    QEnterEvent enter(local, local, w->mapToGlobal(local));
    QCoreApplication::sendEvent(w, &enter);
    QHoverEvent hover(QEvent::HoverEnter, local, w->mapToGlobal(local), QPointF(-1, -1));
    QCoreApplication::sendEvent(w, &hover);
    return true;
}

bool Runtime::process_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        // Wait for the next event (a posted message wakes the loop), at most a few ms.
        QEventLoop wait;
        QTimer::singleShot(3, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

void Runtime::process_events() {
    // Twice: a batch is flushed by a queued call that the first pass may post.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool Runtime::screenshot(const std::filesystem::path& file) {
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    // A render leaves layout requests posted, and each one handled may post its parent's: a grab
    // before they are all handled catches a text that changed its size still at its old one.
    // Each pass handles the requests posted before it, one level of nesting.
    for (int pass = 0; pass < 32; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return impl_->window()->grab().save(QString::fromStdString(file.string()), "PNG");
}

bool Runtime::quit_requested() const {
    return impl_->quit_requested();
}

std::size_t Runtime::renders() const {
    return impl_->renders();
}

} // namespace bv::toolkit
