// Resident memory of the whole program (core, effect runner, renderer on the offscreen platform)
// against the service stand-in: signed in with the list alone, with a conversation of 1,000
// messages open, and with its ten image previews decoded. Prints VmRSS and VmHWM at each point.
//
// Run through bench/memory, which makes the pictures and gives it a temporary HOME, a private
// session bus and an unlocked keyring. The program runs in this process, so the figures include
// a little of the driver (the stand-in's control client); the long thread is shaped before the
// first reading and its memory handed back, so the program's own allocations reuse it.

#include "harness/program.hpp"
#include "harness/stand_in.hpp"
#include "process_status.hpp"
#include "session_store/session_store.hpp"
#include "thread_pictures.hpp"

#include <QByteArray>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using bv::bench::iso_time;
using bv::bench::picture_attachment;
using bv::bench::picture_is_png;
using bv::bench::picture_name;
using bv::bench::read_picture;
using bv::bench::read_status;
using bv::bench::settle;
using bv::bench::Status;
using bv::e2e::ProgramUnderTest;
using bv::e2e::StandIn;
using nlohmann::json;

constexpr int message_count = 1000;
constexpr int image_count = 10;
// The stand-in's control calls take bodies up to 1 MiB, base64 included.
constexpr std::size_t max_image_bytes = 760 * 1024;

void report(const char* point, const Status& s) {
    bv::bench::report_memory(point, s, 28);
}

// The conversation's own answer with its thread replaced by `message_count` messages, every
// hundredth carrying one of the pictures served under /files/bench-N/.
json long_thread(json envelope, const StandIn& stand_in, const std::vector<std::string>& images) {
    auto& data = envelope.at("data").at("conversation");
    const auto id = data.at("id").get<std::string>();
    json visitor_template, agent_template;
    for (const auto& m : data.at("messages")) {
        if (m["senderType"] == "VISITOR" && visitor_template.is_null()) visitor_template = m;
        if (m["senderType"] == "AGENT" && agent_template.is_null()) agent_template = m;
    }
    if (visitor_template.is_null() || agent_template.is_null())
        throw std::runtime_error("the demo conversation has no visitor or agent message");

    static const char* const phrases[] = {
        "Hi, I ordered the trail tent last week and the poles arrived bent. Can you help?",
        "Thanks for writing in. I am sorry about the poles; could you send a photo of them?",
        "Sure, here it is. The middle section is the worst one.",
        "I see it. I will send you a new set today, no need to return the bent ones.",
        "That is great, thank you! How long does shipping usually take to Lisbon?",
        "Usually three to five working days. You will get a tracking link by e-mail once it "
        "leaves our warehouse, and you can follow it from there at any time.",
        "Perfect. One more question: does the tent fit two people with backpacks inside?",
        "It does, with the vestibule for the packs. Many of our customers use it that way.",
    };
    const std::time_t start = std::time(nullptr) - message_count * 40;
    json messages = json::array();
    for (int i = 0; i < message_count; ++i) {
        const bool from_visitor = i % 2 == 0;
        json m = from_visitor ? visitor_template : agent_template;
        m["id"] = id + "-bench-m" + std::to_string(i + 1);
        m["content"] =
            std::string(phrases[i % std::size(phrases)]) + " (" + std::to_string(i + 1) + ")";
        m["createdAt"] = iso_time(start + i * 40);
        m["attachments"] = json::array();
        // Spread over the thread, the last one near the end so it is in view on opening.
        if ((i + 1) % (message_count / image_count) == 0) {
            const int n = (i + 1) / (message_count / image_count) - 1;
            const bool png = picture_is_png(n);
            const std::string path =
                "/files/bench-" + std::to_string(n + 1) + "/" + picture_name(n);
            m["attachments"].push_back(picture_attachment("bench-image-" + std::to_string(n + 1), n,
                                                          images[n].size(), stand_in.base_url(),
                                                          path));
            // The pictures answer late, so that the thread alone is measured first.
            stand_in.answer({{"path", path},
                             {"method", "GET"},
                             {"contentType", png ? "image/png" : "image/jpeg"},
                             {"bodyBase64",
                              QByteArray::fromRawData(images[n].data(), qsizetype(images[n].size()))
                                  .toBase64()
                                  .toStdString()},
                             {"delayMs", 3000}});
        }
        messages.push_back(std::move(m));
    }
    data["messages"] = std::move(messages);
    data["updatedAt"] = iso_time(start + message_count * 40);
    return envelope;
}

int run() {
    bv::e2e::gui_application();
    StandIn& stand_in = StandIn::shared();
    stand_in.reset();
    std::async(std::launch::async, [] { bv::session_store::clear(); }).get();

    const char* dir = std::getenv("BV_MEMORY_IMAGES");
    if (!dir) throw std::runtime_error("BV_MEMORY_IMAGES names no folder (run bench/memory)");
    std::vector<std::string> images;
    for (int n = 0; n < image_count; ++n)
        images.push_back(read_picture(dir, n, max_image_bytes));

    std::optional<ProgramUnderTest> program;
    program.emplace(stand_in.base_url(), "en_US", ProgramUnderTest::Applied::NotKept);
    const auto ws = [&] { return program->app().screen.workspace(); };
    if (!program->until([&] { return program->on_sign_in(); }) ||
        !program->sign_in(StandIn::agent_email, stand_in.password()) ||
        !program->until([&] { return ws() && ws()->list_loaded; }))
        throw std::runtime_error("could not sign in");
    if (ws()->conversations.empty()) throw std::runtime_error("the demo list is empty");
    const auto id = ws()->conversations.front().id;
    const auto path = "/api/agent/conversations/" + id;

    // Shape the long thread now and give the driver's memory back before the first reading.
    {
        const auto envelope =
            long_thread(stand_in.get(path, ws()->session.token), stand_in, images);
        stand_in.answer({{"path", path}, {"method", "GET"}, {"body", envelope}});
    }
    images.clear();
    images.shrink_to_fit();
    malloc_trim(0);

    settle(*program);
    std::printf("memory with a conversation of %d messages and %d image previews\n", message_count,
                image_count);
    report("inbox, list alone", read_status());

    program->runtime().post(bv::toolkit::Payload(bv::Message{bv::Message::OpenConversation{id}}));
    if (!program->until([&] { return ws()->detail && ws()->detail->id == id; }))
        throw std::runtime_error("the conversation did not open (is opening one built yet?)");
    if (ws()->detail->messages.size() != message_count)
        throw std::runtime_error("the thread has " + std::to_string(ws()->detail->messages.size()) +
                                 " messages");
    settle(*program);
    report("conversation open", read_status());

    const auto decoded = [&] {
        int count = 0;
        for (int n = 1; n <= image_count; ++n) {
            const auto it = ws()->previews.find("bench-image-" + std::to_string(n));
            if (it != ws()->previews.end() && it->second) ++count;
        }
        return count;
    };
    if (!program->until([&] { return decoded() == image_count; }, 60s))
        throw std::runtime_error("only " + std::to_string(decoded()) + " of " +
                                 std::to_string(image_count) + " previews decoded");
    settle(*program);
    report("ten previews decoded", read_status());
    if (const char* shot = std::getenv("BV_MEMORY_SCREENSHOT")) program->runtime().screenshot(shot);
    program.reset();
    return 0;
}

} // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& e) {
        std::cerr << "bench_memory: " << e.what() << "\n";
        return 1;
    }
}
