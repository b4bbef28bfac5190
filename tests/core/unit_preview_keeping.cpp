// Keeping the open thread's previews within the budget: which downloads start, which pictures are
// dropped, and which answers count, as the thread is scrolled, answered and left.

#include "core/preview_keeping.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace bv {
namespace {

using previews::Arrival;
using Outcome = previews::Arrival::Outcome;
constexpr std::size_t L = previews::largest_preview;

api::Message with_pictures(std::string id, std::vector<std::string> pictures) {
    api::Message m;
    m.id = std::move(id);
    m.sender_type = "VISITOR";
    for (auto& p : pictures) {
        api::Attachment a;
        a.id = p;
        a.mime_type = "image/png";
        a.download_url = "https://files.example/" + p;
        m.attachments.push_back(std::move(a));
    }
    return m;
}

// "a": ten messages m0..m9 of one picture each, p0..p9. "b": n0 with p1 (the same attachment id
// as one of a's) and n1 with q1.
api::ConversationDetail picture_thread(const std::string& name) {
    api::ConversationDetail d;
    d.id = name;
    if (name == "a") {
        for (int i = 0; i < 10; ++i)
            d.messages.push_back(with_pictures("m" + std::to_string(i), {"p" + std::to_string(i)}));
    } else {
        d.messages = {with_pictures("n0", {"p1"}), with_pictures("n1", {"q1"})};
    }
    return d;
}

enum class Op {
    Take,   // the thread `a` arrives (opened or reloaded)
    Show,   // the messages `a` to `b` are in view
    Answer, // the picture for `a` arrives (`bytes` long)
    Fail,   // the download for `a` fails
    Leave,  // another conversation is opened
};

struct PreviewStep {
    Op op;
    std::string a{}, b{};
    std::vector<std::string> started{}; // what starts after the step, in thread order
    Outcome outcome = Outcome::Ignored; // of an answer
    std::vector<std::string> dropped{}; // by an answer
    bool earliest = false;              // answer the first request ever made for `a`
    std::size_t bytes = L;
};

struct Case {
    const char* name;
    std::size_t budget;
    std::size_t at_once;
    std::vector<PreviewStep> steps;
    std::vector<std::string> kept; // at the end
};

TEST(PreviewKeeping, KeepsWithinTheBudgetAndBoundsDownloads) {
    const Case cases[] = {
        {"in view first, the rest wait for a free download",
         40 * L,
         2,
         {
             // Not reported yet: the last message counts as in view, the one above it is next.
             {.op = Op::Take, .a = "a", .started = {"p8", "p9"}},
             {.op = Op::Show, .a = "m0", .b = "m1"},
             {.op = Op::Answer, .a = "p9", .started = {"p0"}, .outcome = Outcome::Kept},
             {.op = Op::Answer, .a = "p8", .started = {"p1"}, .outcome = Outcome::Kept},
             // Then the nearest below the view.
             {.op = Op::Answer, .a = "p0", .started = {"p2"}, .outcome = Outcome::Kept},
             // A reload starts nothing twice.
             {.op = Op::Take, .a = "a"},
         },
         {"p0", "p8", "p9"}},
        {"fetching ahead stops where the budget would overflow",
         3 * L,
         1,
         {
             {.op = Op::Take, .a = "a", .started = {"p9"}},
             {.op = Op::Answer, .a = "p9", .started = {"p8"}, .outcome = Outcome::Kept},
             {.op = Op::Answer, .a = "p8", .started = {"p7"}, .outcome = Outcome::Kept},
             {.op = Op::Answer, .a = "p7", .outcome = Outcome::Kept},
         },
         {"p7", "p8", "p9"}},
        {"a picture in view over the budget drops the least recently shown",
         3 * L,
         1,
         {
             {.op = Op::Take, .a = "a", .started = {"p9"}},
             {.op = Op::Answer, .a = "p9", .started = {"p8"}, .outcome = Outcome::Kept},
             {.op = Op::Answer, .a = "p8", .started = {"p7"}, .outcome = Outcome::Kept},
             {.op = Op::Answer, .a = "p7", .outcome = Outcome::Kept},
             {.op = Op::Show, .a = "m8", .b = "m8"},
             {.op = Op::Show, .a = "m9", .b = "m9"},
             {.op = Op::Show, .a = "m7", .b = "m7"},
             {.op = Op::Show, .a = "m4", .b = "m4", .started = {"p4"}},
             // p8 was shown longest ago, though p9 lies farther from the view.
             {.op = Op::Answer, .a = "p4", .outcome = Outcome::Kept, .dropped = {"p8"}},
         },
         {"p4", "p7", "p9"}},
        {"a dropped preview is fetched again when shown",
         2 * L,
         1,
         {
             {.op = Op::Take, .a = "a", .started = {"p9"}},
             {.op = Op::Answer, .a = "p9", .started = {"p8"}, .outcome = Outcome::Kept},
             {.op = Op::Answer, .a = "p8", .outcome = Outcome::Kept},
             {.op = Op::Show, .a = "m8", .b = "m9"},
             {.op = Op::Show, .a = "m0", .b = "m0", .started = {"p0"}},
             // Never shown apart, p8 and p9 were shown at once: the farther one goes.
             {.op = Op::Answer, .a = "p0", .outcome = Outcome::Kept, .dropped = {"p9"}},
             {.op = Op::Show, .a = "m9", .b = "m9", .started = {"p9"}},
             // p8 was last shown before p0 was.
             {.op = Op::Answer, .a = "p9", .outcome = Outcome::Kept, .dropped = {"p8"}},
         },
         {"p0", "p9"}},
        {"what is in view stays even over the budget",
         L,
         2,
         {
             {.op = Op::Show, .a = "m0", .b = "m1"},
             {.op = Op::Take, .a = "a", .started = {"p0", "p1"}},
             {.op = Op::Answer, .a = "p0", .outcome = Outcome::Kept},
             {.op = Op::Answer, .a = "p1", .outcome = Outcome::Kept},
         },
         {"p0", "p1"}},
        {"a failed preview is not asked for again",
         40 * L,
         1,
         {
             {.op = Op::Take, .a = "a", .started = {"p9"}},
             {.op = Op::Fail, .a = "p9", .started = {"p8"}, .outcome = Outcome::Failed},
             {.op = Op::Show, .a = "m9", .b = "m9"},
             {.op = Op::Take, .a = "a"},
             {.op = Op::Answer, .a = "p8", .started = {"p7"}, .outcome = Outcome::Kept},
         },
         {"p8"}},
        {"a late answer for a conversation left is ignored, and frees its download",
         40 * L,
         1,
         {
             {.op = Op::Take, .a = "a", .started = {"p9"}},
             {.op = Op::Leave},
             // The download for a is still on its way: b waits for it.
             {.op = Op::Take, .a = "b"},
             {.op = Op::Answer, .a = "p9", .started = {"q1"}, .outcome = Outcome::Ignored},
         },
         {}},
        {"a preview of another conversation never applies, even under the same id",
         40 * L,
         3,
         {
             {.op = Op::Show, .a = "m1", .b = "m1"},
             {.op = Op::Take, .a = "a", .started = {"p0", "p1", "p2"}},
             {.op = Op::Leave},
             {.op = Op::Take, .a = "b"},
             {.op = Op::Answer, .a = "p0", .started = {"q1"}, .outcome = Outcome::Ignored},
             {.op = Op::Answer, .a = "p2", .started = {"p1"}, .outcome = Outcome::Ignored},
             // a's download of p1 answers while b's own is on its way: only b's counts.
             {.op = Op::Answer, .a = "p1", .outcome = Outcome::Ignored, .earliest = true},
             {.op = Op::Answer, .a = "p1", .outcome = Outcome::Kept},
         },
         {"p1"}},
        {"a report about messages not in the thread changes nothing",
         40 * L,
         1,
         {
             {.op = Op::Show, .a = "n0", .b = "n1"},
             {.op = Op::Show, .a = "m5", .b = "m2"}, // the wrong way round
             {.op = Op::Take, .a = "a", .started = {"p9"}},
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewKeeping keeping;
        keeping.budget = c.budget;
        keeping.at_once = c.at_once;
        api::ConversationDetail shown = picture_thread("a");
        std::uint64_t last_request = 100;
        std::map<std::string, std::vector<std::uint64_t>> requests;
        std::set<std::uint64_t> numbers;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const PreviewStep& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            Arrival arrival;
            switch (s.op) {
            case Op::Take:
                shown = picture_thread(s.a);
                previews::take_thread(keeping, shown);
                break;
            case Op::Show:
                previews::show(keeping, shown, s.a, s.b);
                break;
            case Op::Answer:
            case Op::Fail: {
                ASSERT_TRUE(requests.contains(s.a)) << s.a << " was never asked for";
                const auto& asked = requests.at(s.a);
                const auto request = s.earliest ? asked.front() : asked.back();
                std::optional<std::size_t> bytes;
                if (s.op == Op::Answer) bytes = s.bytes;
                arrival = previews::arrive(keeping, shown, request, s.a, bytes);
                EXPECT_EQ(arrival.outcome, s.outcome);
                EXPECT_EQ(arrival.dropped, s.dropped);
                break;
            }
            case Op::Leave:
                previews::leave(keeping);
                break;
            }
            std::vector<std::string> started;
            for (const auto& start : previews::next(keeping, shown, last_request)) {
                EXPECT_EQ(start.link, "https://files.example/" + start.attachment_id);
                // Each download has a number of its own, taken from the run's count.
                EXPECT_TRUE(numbers.insert(start.request).second) << start.request;
                EXPECT_LE(start.request, last_request);
                requests[start.attachment_id].push_back(start.request);
                started.push_back(start.attachment_id);
            }
            EXPECT_EQ(started, s.started);
            EXPECT_LE(keeping.loading.size(), c.at_once);
        }
        std::vector<std::string> kept;
        std::size_t bytes = 0;
        for (const auto& [id, entry] : keeping.entries) {
            if (entry.state == PreviewKeeping::State::Kept) {
                kept.push_back(id);
                bytes += entry.bytes;
            }
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(keeping.bytes, bytes);
    }
}

} // namespace
} // namespace bv
