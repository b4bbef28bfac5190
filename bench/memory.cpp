// Resident memory of the whole program (core, effect runner, renderer on the offscreen platform)
// against the service stand-in: signed in with the list alone, with a conversation of 1,000
// messages open, and with its ten image previews decoded. Prints VmRSS and VmHWM at each point.
//
// Run through bench/memory, which gives it a temporary HOME, a private session bus and an
// unlocked keyring. The program runs in this process, so the figures include a little of the
// driver (the stand-in's control client); the shaping is done before the program starts and its
// memory handed back, so the program's own allocations reuse it.

#include "harness/program.hpp"
#include "harness/stand_in.hpp"
#include "session_store/session_store.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <future>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using bv::e2e::ProgramUnderTest;
using bv::e2e::StandIn;
using nlohmann::json;

constexpr int message_count = 1000;
constexpr int image_count = 10;
constexpr int image_width = 1600;
constexpr int image_height = 1200;
// The stand-in's control calls take bodies up to 1 MiB, base64 included.
constexpr qsizetype max_image_bytes = 760 * 1024;

struct Status {
    long rss_kb = 0;
    long hwm_kb = 0;
};

Status read_status() {
    Status s;
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:")
            in >> s.rss_kb;
        else if (key == "VmHWM:")
            in >> s.hwm_kb;
        in.ignore(1 << 12, '\n');
    }
    return s;
}

void report(const char* point, const Status& s) {
    std::printf("%-28s VmRSS %7.1f MiB (%ld kB)   VmHWM %7.1f MiB (%ld kB)\n", point,
                s.rss_kb / 1024.0, s.rss_kb, s.hwm_kb / 1024.0, s.hwm_kb);
    std::fflush(stdout);
}

// A picture as visitors send them: a photo (JPEG, smooth gradients and soft shapes) or a
// screenshot (PNG, flat panels and text), which compress as real ones do.
QByteArray picture(int n, bool png) {
    QImage image(image_width, image_height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (png) {
        image.fill(QColor(246, 247, 249));
        painter.fillRect(0, 0, image_width, 64, QColor::fromHsv((n * 37) % 360, 160, 200));
        painter.fillRect(0, 64, 280, image_height - 64, QColor(232, 235, 240));
        QFont font = painter.font();
        font.setPixelSize(22);
        painter.setFont(font);
        painter.setPen(QColor(40, 44, 52));
        for (int line = 0; line < 36; ++line) {
            const auto text = QStringLiteral("Order %1 \u2013 line %2: trail tent, poles, pegs, "
                                             "fly sheet, %3 \u20ac")
                                  .arg(4000 + n)
                                  .arg(line + 1)
                                  .arg(49 + line * 3);
            painter.drawText(310, 110 + line * 30, text);
            if (line < 14)
                painter.drawText(20, 110 + line * 60, QStringLiteral("Menu %1").arg(line));
        }
        painter.setBrush(QColor::fromHsv((n * 53) % 360, 90, 235));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(1180, 160, 360, 240), 16, 16);
    } else {
        QLinearGradient sky(0, 0, image_width, image_height);
        sky.setColorAt(0, QColor::fromHsv((n * 37) % 360, 120, 230));
        sky.setColorAt(1, QColor::fromHsv((n * 37 + 140) % 360, 200, 90));
        painter.fillRect(image.rect(), sky);
        for (int k = 0; k < 12; ++k) {
            const QPointF centre((k * 263 + n * 97) % image_width,
                                 (k * 181 + n * 53) % image_height);
            QRadialGradient blob(centre, 90 + (k * 41) % 220);
            blob.setColorAt(0, QColor::fromHsv((n * 23 + k * 29) % 360, 180, 250, 220));
            blob.setColorAt(1, QColor(0, 0, 0, 0));
            painter.setBrush(blob);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(centre, 320.0, 320.0);
        }
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : 85);
    return bytes;
}

std::string iso_time(std::time_t t) {
    char text[32];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return text;
}

// The conversation's own answer with its thread replaced by `message_count` messages, every
// hundredth carrying one of the pictures served under /files/bench-N/.
json long_thread(json envelope, const StandIn& stand_in, const std::vector<QByteArray>& images) {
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
            const bool png = n % 2 == 0;
            const std::string name = "photo-" + std::to_string(n + 1) + (png ? ".png" : ".jpg");
            const std::string path = "/files/bench-" + std::to_string(n + 1) + "/" + name;
            m["attachments"].push_back({
                {"id", "bench-image-" + std::to_string(n + 1)},
                {"filename", name},
                {"originalName", name},
                {"mimeType", png ? "image/png" : "image/jpeg"},
                {"size", images[n].size()},
                {"url", stand_in.base_url() + path},
                {"downloadUrl", stand_in.base_url() + path + "?download=1"},
            });
            // The pictures answer late, so that the thread alone is measured first.
            stand_in.answer({{"path", path},
                             {"method", "GET"},
                             {"contentType", png ? "image/png" : "image/jpeg"},
                             {"bodyBase64", images[n].toBase64().toStdString()},
                             {"delayMs", 3000}});
        }
        messages.push_back(std::move(m));
    }
    data["messages"] = std::move(messages);
    data["updatedAt"] = iso_time(start + message_count * 40);
    return envelope;
}

// Lets the window settle (layout, paint, freed memory) before a reading.
void settle(ProgramUnderTest& program) {
    program.until([] { return false; }, 1500ms);
}

int run() {
    bv::e2e::gui_application();
    StandIn& stand_in = StandIn::shared();
    stand_in.reset();
    std::async(std::launch::async, [] { bv::session_store::clear(); }).get();

    std::vector<QByteArray> images;
    for (int n = 0; n < image_count; ++n) {
        images.push_back(picture(n, n % 2 == 0));
        if (images.back().size() > max_image_bytes)
            throw std::runtime_error("picture " + std::to_string(n) + " is too large to shape (" +
                                     std::to_string(images.back().size()) + " bytes)");
    }

    std::optional<ProgramUnderTest> program;
    program.emplace(stand_in.base_url());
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
    std::printf("memory with a conversation of %d messages and %d previews (%dx%d PNG/JPEG)\n",
                message_count, image_count, image_width, image_height);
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
