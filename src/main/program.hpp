#pragma once
// The application as the toolkit's runtime drives it: every call arrives on the main thread; the
// core applies the messages and the views draw its state.

#include "core/state.hpp"
#include "toolkit/program.hpp"
#include "ui/views.hpp"

#include <utility>

namespace bv {

class AppProgram final : public toolkit::Program {
public:
    explicit AppProgram(App app) : app_(std::move(app)) {}

    // Takes a `Message` or a `SessionAnswer`; other payloads are not the core's and change
    // nothing.
    toolkit::Task update(const toolkit::Payload& message) override;
    toolkit::Element view() const override { return ui::view(app_); }
    std::string title() const override { return ui::title(app_); }
    toolkit::Theme theme() const override { return ui::theme(app_); }
    // The core's subscriptions, the tray menu and, while the core names one, the live channel.
    std::vector<toolkit::Subscription> subscriptions() const override;

    const App& app() const { return app_; }

private:
    App app_;
};

} // namespace bv
