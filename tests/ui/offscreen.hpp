#pragma once
// The application of a window test that renders offscreen, made once per test program with a
// throw-away HOME and XDG_RUNTIME_DIR, so nothing of the user's own settings is read or written.

#include "toolkit/qt/runtime.hpp"

#include "support/support.hpp"

#include <QApplication>

#include <cstdlib>
#include <filesystem>

namespace bv::test {

inline QApplication& offscreen_application() {
    static TempDir home;
    static const bool prepared = [] {
        const auto runtime = home.path() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }();
    (void)prepared;
    return toolkit::Runtime::application();
}

} // namespace bv::test
