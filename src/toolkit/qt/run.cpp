// The program's entry into the toolkit: the application object, the runtime and the loop.

#include "toolkit/program.hpp"
#include "toolkit/qt/runtime.hpp"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstdlib>

namespace bv::toolkit {
namespace {

// Warnings while the platform starts, kept to describe a failure (the display detail comes as a
// warning before Qt's fatal message).
QStringList* startup_warnings = nullptr;

QString one_line(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

void startup_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        QString description = one_line(message);
        if (startup_warnings && !startup_warnings->isEmpty()) {
            description = one_line(startup_warnings->join(QStringLiteral("; "))) +
                          QStringLiteral("; ") + description;
        }
        std::fprintf(stderr, "Error: %s\n", description.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        if (startup_warnings) startup_warnings->append(message);
    }
}

} // namespace

std::string system_locale() {
    const QString name = QLocale::system().name();
    // "C" is what Qt reports when the system names no locale.
    if (name == QStringLiteral("C")) return {};
    return name.toStdString();
}

int run(Program& program, Task start, Executor executor, const WindowSettings& settings) {
    QStringList warnings;
    startup_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(startup_handler);
    QApplication& app = Runtime::application();
    qInstallMessageHandler(previous);
    startup_warnings = nullptr;
    // Qt started: what it warned about on the way is not an error of ours, but still worth
    // seeing where it would have been printed.
    for (const QString& warning : warnings)
        qWarning("%s", qUtf8Printable(warning));

    Runtime runtime(program, std::move(executor), settings);
    runtime.start(std::move(start));
    if (runtime.quit_requested()) return 0;
    return app.exec();
}

} // namespace bv::toolkit
