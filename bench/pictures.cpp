// Resident memory of the whole program (core, effect runner, renderer on the offscreen platform)
// with a conversation of 300 pictures against the service stand-in: opened on its last message,
// scrolled a page at a time to its first and back to its last. Prints VmRSS and VmHWM along the
// way, the previews kept decoded and the pictures downloaded. With `decode FILE` it decodes one
// picture instead and prints the peak that took.
//
// Run through bench/pictures, which makes the pictures and gives the thread run a temporary HOME,
// a private session bus and an unlocked keyring.

#include "files/decode.hpp"
#include "harness/program.hpp"
#include "harness/stand_in.hpp"
#include "process_status.hpp"
#include "session_store/session_store.hpp"
#include "thread_pictures.hpp"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QScrollBar>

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

constexpr int message_count = 300;
constexpr int picture_count = 6; // distinct pictures, each served under its own links

// The column is 34 wide so the longest point name here, "scrolled to the first message", lines up
// with the others.
void report(const char* point, const Status& s) {
    bv::bench::report_memory(point, s, 34);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file and a file that cannot be opened both end here with the same error.
    if (bytes.empty()) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// The conversation's own answer with its thread replaced by `message_count` messages of one
// picture each; every picture has a link of its own under /files/pics-K/.
json picture_thread(json envelope, const StandIn& stand_in, const std::vector<std::size_t>& sizes) {
    auto& data = envelope.at("data").at("conversation");
    const auto id = data.at("id").get<std::string>();
    json visitor_template;
    for (const auto& m : data.at("messages"))
        if (m["senderType"] == "VISITOR" && visitor_template.is_null()) visitor_template = m;
    if (visitor_template.is_null())
        throw std::runtime_error("the demo conversation has no visitor message");
    // Messages are 40 seconds apart and end 40 seconds before now, so updatedAt (start + 300 × 40)
    // is the current time and the thread reads as recent.
    const std::time_t start = std::time(nullptr) - message_count * 40;
    json messages = json::array();
    for (int i = 0; i < message_count; ++i) {
        json m = visitor_template;
        // Pictures repeat every six messages: message 8 (i = 7) gets k = 1, photo-2.jpg at
        // /files/pics-2/8/photo-2.jpg. The message number in the path gives every message a link
        // of its own even when the picture is the same.
        const int k = i % picture_count;
        const std::string path = "/files/pics-" + std::to_string(k + 1) + "/" +
                                 std::to_string(i + 1) + "/" + picture_name(k);
        m["id"] = id + "-pictures-m" + std::to_string(i + 1);
        m["content"] = "Here is picture " + std::to_string(i + 1) + ".";
        m["createdAt"] = iso_time(start + i * 40);
        m["attachments"] = json::array({picture_attachment("picture-" + std::to_string(i + 1), k,
                                                           sizes[k], stand_in.base_url(), path)});
        messages.push_back(std::move(m));
    }
    data["messages"] = std::move(messages);
    data["updatedAt"] = iso_time(start + message_count * 40);
    return envelope;
}

int run_thread() {
    bv::e2e::gui_application();
    StandIn& stand_in = StandIn::shared();
    stand_in.reset();
    std::async(std::launch::async, [] { bv::session_store::clear(); }).get();

    const char* dir = std::getenv("BV_PICTURES");
    if (!dir) throw std::runtime_error("BV_PICTURES names no folder (run bench/pictures)");
    std::vector<std::size_t> sizes;
    for (int k = 0; k < picture_count; ++k) {
        // Base64 grows the bytes by a third, so the 760 KiB cap keeps an encoded body near 1,013
        // KiB, under the 1 MiB a control call takes.
        const std::string bytes = read_picture(dir, k, 760 * 1024);
        sizes.push_back(bytes.size());
        stand_in.answer(
            {{"path", "/files/pics-" + std::to_string(k + 1) + "/*"},
             {"method", "GET"},
             {"contentType", picture_is_png(k) ? "image/png" : "image/jpeg"},
             {"bodyBase64", QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))
                                .toBase64()
                                .toStdString()}});
    }

    std::optional<ProgramUnderTest> program;
    program.emplace(stand_in.base_url(), "en_US", ProgramUnderTest::Applied::NotKept);
    const auto ws = [&] { return program->app().screen.workspace(); };
    if (!program->until([&] { return program->on_sign_in(); }) ||
        !program->sign_in(StandIn::agent_email, stand_in.password()) ||
        !program->until([&] { return ws() && ws()->list_loaded; }))
        throw std::runtime_error("could not sign in");
    if (ws()->conversations.empty()) throw std::runtime_error("the demo list is empty");
    // The first conversation of the list is the one whose answer is replaced by the picture
    // thread.
    const auto id = ws()->conversations.front().id;
    const auto path = "/api/agent/conversations/" + id;
    {
        const auto envelope =
            picture_thread(stand_in.get(path, ws()->session.token), stand_in, sizes);
        stand_in.answer({{"path", path}, {"method", "GET"}, {"body", envelope}});
    }
    // Returns freed heap to the system so the first VmRSS reading does not count the driver's JSON
    // and picture bytes.
    malloc_trim(0);
    settle(*program);
    std::printf("memory with a conversation of %d pictures, scrolled end to end\n", message_count);
    report("inbox, list alone", read_status());
    // Requests up to now, sign-in and list included, are left out: only those with a higher seq
    // are counted as downloads later. With no request yet, 0 counts them all.
    const long since =
        stand_in.requests().empty() ? 0 : stand_in.requests().back()["seq"].get<long>();

    // Previews asked for and not yet answered (no picture here fails).
    const auto pending = [&] {
        std::size_t n = 0;
        for (const auto& [key, preview] : ws()->previews)
            if (!preview) ++n;
        return n;
    };
    // Counts only previews that are answered and hold pixels; pending ones add nothing.
    const auto decoded_bytes = [&] {
        std::size_t bytes = 0;
        for (const auto& [key, preview] : ws()->previews)
            if (preview && preview->pixels) bytes += preview->pixels->size();
        return bytes;
    };
    // The result of until is not checked, so after 60 seconds with previews still pending the run
    // goes on and reads memory anyway.
    const auto quiet = [&] {
        program->runtime().process_events();
        program->until([&] { return pending() == 0; }, 60s);
    };

    program->post(bv::Message{bv::Message::OpenConversation{id}});
    if (!program->until([&] { return ws()->detail && ws()->detail->id == id; }))
        throw std::runtime_error("the conversation did not open");
    quiet();
    settle(*program);
    report("open on its last message", read_status());

    // The thread's list is looked up by the name "thread"; without it there is nothing to scroll.
    auto* list = program->runtime().find_as<QAbstractScrollArea>("thread");
    if (!list) throw std::runtime_error("no thread list on screen");
    QScrollBar* bar = list->verticalScrollBar();
    int steps = 0;
    std::size_t most_decoded = decoded_bytes();
    // Each step waits for the previews it brought into view before taking the decoded size, so
    // most_decoded is the largest amount held at any settled point.
    const auto step = [&](int value) {
        bar->setValue(value);
        quiet();
        most_decoded = std::max(most_decoded, decoded_bytes());
        ++steps;
    };
    // std::max clamps the last step to 0: from 1,000 with a page of 780 the steps go to 220, then
    // 0.
    while (bar->value() > 0)
        step(std::max(0, bar->value() - bar->pageStep()));
    report("scrolled to the first message", read_status());
    // Going down, std::min clamps to maximum in the same way.
    while (bar->value() < bar->maximum())
        step(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    settle(*program);
    const Status end = read_status();
    report("scrolled back to the last", end);

    std::size_t downloads = 0;
    // Each request is counted, so a picture fetched again after scrolling away and back counts
    // twice.
    for (const auto& r : stand_in.requests(since)) {
        if (r.value("path", "").starts_with("/files/pics-")) ++downloads;
    }
    std::size_t kept = 0;
    // A preview counts as kept once it is answered, whether or not it still holds pixels.
    for (const auto& [key, preview] : ws()->previews)
        if (preview) ++kept;
    std::printf("%d scroll steps of a page; %zu pictures downloaded; %zu previews kept decoded "
                "at the end (%.1f MiB), at most %.1f MiB along the way\n",
                steps, downloads, kept, decoded_bytes() / 1048576.0, most_decoded / 1048576.0);
    std::printf("peak resident %.1f MiB, at the end %.1f MiB\n", end.hwm_kb / 1024.0,
                end.rss_kb / 1024.0);
    program.reset();
    return 0;
}

int run_decode(const char* file) {
    const std::string bytes = read_file(file);
    // The file's bytes are already resident here, so they are part of the starting figure and not
    // of the decode.
    const Status before = read_status();
    const auto preview = bv::files::decode_preview(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const Status after = read_status();
    const std::string result =
        preview ? std::to_string(preview->width) + "x" + std::to_string(preview->height)
                : std::string("refused");
    std::printf("decoding %s (%zu bytes): %s\n", std::filesystem::path(file).filename().c_str(),
                bytes.size(), result.c_str());
    report("before decoding", before);
    report("after decoding", after);
    // VmHWM is the highest VmRSS the process has reached, so after.hwm_kb less before.rss_kb is
    // how far the decode took the process above where it started.
    std::printf("decode peak above the start: %.1f MiB (the decoder's cap: 256 MiB)\n",
                (after.hwm_kb - before.rss_kb) / 1024.0);
    // A picture the decoder refused gives exit status 1, the same status as a thrown error.
    return preview ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        // Without arguments the mode is empty, which falls through to the usage line and exit
        // status 2.
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "thread") return run_thread();
        if (mode == "decode" && argc > 2) return run_decode(argv[2]);
        std::cerr << "usage: bench_pictures thread | bench_pictures decode FILE\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "bench_pictures: " << e.what() << "\n";
        return 1;
    }
}
