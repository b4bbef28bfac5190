// A program that only opens the toolkit's window and quits at once; with "--locale", one that
// prints the system locale as the program reads it at start, before Qt is up.

#include "toolkit/program.hpp"

#include <cstdio>
#include <cstring>

namespace {

struct Quitting : bv::toolkit::Program {
    bv::toolkit::Task update(const bv::toolkit::Payload&) override { return {}; }
    bv::toolkit::Element view() const override { return bv::toolkit::Space{}; }
    std::string title() const override { return "probe"; }
    bv::toolkit::Theme theme() const override {
        return bv::toolkit::Theme::custom("probe", bv::toolkit::Palette{});
    }
    std::vector<bv::toolkit::Subscription> subscriptions() const override { return {}; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--locale") == 0) {
        std::printf("%s\n", bv::toolkit::system_locale().c_str());
        return 0;
    }
    Quitting program;
    bv::toolkit::Action quit;
    quit.kind = bv::toolkit::Action::Kind::Quit;
    return bv::toolkit::run(program, bv::toolkit::Task::act(quit),
                            [](const bv::toolkit::Payload&) { return bv::toolkit::Payload{}; }, {});
}
