#pragma once
// What the keychain tests share: the application object the program always has, and calls made
// from short-lived worker threads as the program's blocking pool makes them.

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace bv::test {

class QtApplication : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "brambleview-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

// Runs `f` on a fresh thread that ends afterwards. A call that never returns ends the test run
// at once instead of waiting for the test time-out.
template <class F>
auto on_worker(F f) -> decltype(f()) {
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    std::thread(std::move(task)).detach();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fputs("a keychain call did not return within 20 s\n", stdout);
        std::fflush(stdout);
        std::_Exit(1);
    }
    return result.get();
}

} // namespace bv::test
