#pragma once
// Texts that must not outlive their use, such as the password on its way to the service: their
// bytes are overwritten before the memory is given back, in a way the optimiser cannot drop.

#include <string>
#include <string_view>

namespace bv::api {

// Overwrites every byte the string holds, its spare capacity included, then empties it.
void wipe(std::string& text);

// A text that wipes itself when it is dropped, replaced or moved from. Copies are wiped as well,
// each when it goes.
class Secret {
public:
    Secret() = default;
    Secret(std::string text) : text_(std::move(text)) { wipe(text); }
    Secret(const char* text) : text_(text) {}
    Secret(const Secret& other) : text_(other.text_) {}
    Secret(Secret&& other) noexcept : text_(std::move(other.text_)) { wipe(other.text_); }
    Secret& operator=(const Secret& other) {
        if (this != &other) {
            wipe(text_);
            text_ = other.text_;
        }
        return *this;
    }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            wipe(text_);
            text_ = std::move(other.text_);
            wipe(other.text_);
        }
        return *this;
    }
    ~Secret() { wipe(text_); }

    std::string_view view() const { return text_; }
    bool empty() const { return text_.empty(); }

    friend bool operator==(const Secret& a, const Secret& b) { return a.text_ == b.text_; }

private:
    std::string text_;
};

} // namespace bv::api
