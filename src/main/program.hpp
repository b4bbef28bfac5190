#pragma once
// The application as the toolkit's runtime drives it: every call arrives on the main thread and
// goes to the one `App`.

#include "main/state.hpp"
#include "toolkit/program.hpp"

#include <utility>

namespace bv {

class AppProgram final : public toolkit::Program {
public:
    explicit AppProgram(App app) : app_(std::move(app)) {}

    // Payloads that hold no `Message` are not the core's and change nothing.
    toolkit::Task update(const toolkit::Payload& message) override;
    toolkit::Element view() const override { return app_.view(); }
    std::string title() const override { return app_.title(); }
    toolkit::Theme theme() const override { return app_.theme(); }
    std::vector<toolkit::Subscription> subscriptions() const override {
        return app_.subscription();
    }

    const App& app() const { return app_; }

private:
    App app_;
};

} // namespace bv
