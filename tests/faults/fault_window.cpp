// One run of the whole program (offscreen) against a service on loopback, for the fault suite:
// signs in when the card is shown, waits until the inbox has the list answer's outcome, looks at
// what the window shows, and prints one JSON line with what it saw and the process's peak memory.
// A run of its own per case, so that one case's peak cannot hide another's.
//
//   fault_window <base url> <screenshot file>

#include "faults/answers.hpp"
#include "faults/shaped_service.hpp"
#include "harness/program.hpp"
#include "i18n/i18n.hpp"
#include "support/memory.hpp"
#include "time/short_stamp.hpp"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using bv::e2e::ProgramUnderTest;
namespace faults = bv::faults;

// The peak resident size of this process so far, in KiB (VmHWM of /proc/self/status).
long peak_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Whether the widget is shown and some of it lies inside the window and every scrolled area
// around it.
bool in_view(const QWidget* w) {
    return w->isVisible() && !w->visibleRegion().isEmpty();
}

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The label's text as the eye sees it: without the invisible marks that isolate a name.
QString seen(const QLabel* label) {
    return label->text().remove(QChar(0x2068)).remove(QChar(0x2069));
}

QLabel* label_in_view(ProgramUnderTest& program, const QString& text) {
    for (auto* label : program.runtime().window()->findChildren<QLabel*>()) {
        if (seen(label) == text && in_view(label)) return label;
    }
    return nullptr;
}

// Whether the row around `label` (a name) shows the time `time` in view: a name that pushes
// the rest of its row out of the list hides the time and the unread badge.
bool row_time_in_view(QLabel* label, const QString& time) {
    QWidget* w = label;
    for (int depth = 0; depth < 3 && w->parentWidget(); ++depth) {
        w = w->parentWidget();
        for (auto* other : w->findChildren<QLabel*>()) {
            if (other->text() == time) return in_view(other);
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fault_window <base url> <screenshot file>\n";
        return 2;
    }
    // A case whose answer the program does not bound must not take the memory of the machine
    // that others share; past this it fails like a program under a memory limit.
    if (bv::test::memory_is_measured) {
        const rlimit data{3ul << 30, 3ul << 30};
        ::setrlimit(RLIMIT_DATA, &data);
    }

    bv::e2e::gui_application();
    ProgramUnderTest program(argv[1]);
    nlohmann::json out;
    const auto fail = [&](const char* why) {
        out["failed"] = why;
        std::cout << out.dump() << std::endl;
        return 1;
    };

    if (!program.until([&] { return program.on_sign_in() || program.on_inbox(); }, 60s))
        return fail("neither the sign-in card nor the inbox came up");
    if (program.on_sign_in() &&
        !program.sign_in(bv::faults::agent_email, bv::faults::agent_password))
        return fail("the sign-in card could not be filled in");
    // A body that is never bounded runs into the 30-second total time-out.
    const auto outcome = [&] {
        const auto* ws = program.app().screen.workspace();
        return ws && (ws->list_loaded || ws->error.has_value());
    };
    if (!program.until(outcome, 120s)) return fail("the list answer had no outcome");
    program.runtime().process_events(); // the view of that outcome is built and laid out

    const auto& ws = *program.app().screen.workspace();
    const auto lang = program.app().language;
    out["rows"] = ws.conversations.size();
    out["list_loaded"] = ws.list_loaded;
    out["error"] = ws.error ? nlohmann::json(bv::i18n::t(lang, *ws.error)) : nlohmann::json();
    out["error_line_in_view"] =
        ws.error && label_in_view(program, qs(bv::i18n::t(lang, *ws.error))) != nullptr;
    out["loading_in_view"] =
        label_in_view(program, qs(bv::i18n::t(lang, bv::i18n::Key::Loading))) != nullptr;

    // Rows whose names are ordinary ("Visitor <n>"): how many are built, whether the second row
    // is in view; a long name (beginning "Long"): how it is shown.
    // Every row of the shaped answers has the same time.
    const QString time = qs(bv::time::short_stamp(faults::row_time));
    int built = 0;
    for (auto* label : program.runtime().window()->findChildren<QLabel*>()) {
        const QString text = seen(label);
        if (text.startsWith(QStringLiteral("Visitor "))) ++built;
        if (text.startsWith(QStringLiteral("Long")) && in_view(label)) {
            out["long_name"] = {{"chars", text.size()},
                                {"ends_with_ellipsis", text.endsWith(QChar(0x2026))},
                                {"time_in_view", row_time_in_view(label, time)}};
        }
    }
    out["name_labels_built"] = built;
    QLabel* second = label_in_view(program, QStringLiteral("Visitor 1"));
    out["second_row_in_view"] = second != nullptr;
    out["second_row_time_in_view"] = second && row_time_in_view(second, time);
    program.runtime().screenshot(argv[2]);

    // The last row, after scrolling the list to its end.
    if (second && !ws.conversations.empty() && ws.conversations.back().visitor) {
        const auto last = ws.conversations.back().visitor->name().value_or("");
        QAbstractScrollArea* area = nullptr;
        for (QWidget* w = second->parentWidget(); w && !area; w = w->parentWidget())
            area = qobject_cast<QAbstractScrollArea*>(w);
        if (area) {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            out["last_row_in_view"] =
                program.until([&] { return label_in_view(program, qs(last)) != nullptr; }, 60s);
        }
    }

    out["peak_kib"] = peak_kib();
    std::cout << out.dump() << std::endl;
    return 0;
}
