#pragma once
// Parts of a record kept in an allocation of their own, so that a record without them costs one
// pointer for each instead of their whole size. A list row holds a visitor, an agent and a last
// message of some 500 bytes together; inline, a faulty or hostile list answer of 16 MiB of bare
// rows (1.7 million of them) cost 1.3 GiB, and a thread or team chat answer of bare messages
// about as much. Both types copy their value with them and compare by value.

#include <atomic>
#include <compare>
#include <concepts>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace bv::api {

// An optional value with std::optional's interface, held on the heap while present.
template <class T>
class Held {
    template <class U>
    static constexpr bool from_value =
        std::constructible_from<T, U&&> && !std::same_as<std::remove_cvref_t<U>, Held> &&
        !std::same_as<std::remove_cvref_t<U>, std::nullopt_t>;

public:
    using value_type = T;

    Held() noexcept = default;
    Held(std::nullopt_t) noexcept {} // NOLINT: converts like std::optional
    template <class U = T>
    requires from_value<U> Held(U&& value)
        : ptr_(std::make_unique<T>(std::forward<U>(value))) {} // NOLINT: as optional
    Held(const std::optional<T>& value) : ptr_(value ? std::make_unique<T>(*value) : nullptr) {}
    Held(const Held& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    Held(Held&&) noexcept = default;
    ~Held() = default;

    Held& operator=(const Held& other) {
        if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    Held& operator=(Held&&) noexcept = default;
    Held& operator=(std::nullopt_t) noexcept {
        ptr_.reset();
        return *this;
    }
    template <class U = T>
    requires from_value<U> && std::assignable_from<T&, U&&> Held& operator=(U&& value) {
        if (ptr_)
            *ptr_ = std::forward<U>(value);
        else
            ptr_ = std::make_unique<T>(std::forward<U>(value));
        return *this;
    }

    bool has_value() const noexcept { return ptr_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }

    T& operator*() & { return *ptr_; }
    const T& operator*() const& { return *ptr_; }
    T* operator->() { return ptr_.get(); }
    const T* operator->() const { return ptr_.get(); }
    // The value's address, or null when there is none.
    const T* get() const noexcept { return ptr_.get(); }

    T& value() & {
        if (!ptr_) throw std::bad_optional_access();
        return *ptr_;
    }
    const T& value() const& {
        if (!ptr_) throw std::bad_optional_access();
        return *ptr_;
    }
    template <class U>
    T value_or(U&& fallback) const& {
        return ptr_ ? *ptr_ : static_cast<T>(std::forward<U>(fallback));
    }

    void reset() noexcept { ptr_.reset(); }
    template <class... Args>
    T& emplace(Args&&... args) {
        ptr_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *ptr_;
    }

    friend bool operator==(const Held& a, const Held& b) {
        if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
        return *a.ptr_ == *b.ptr_;
    }
    friend bool operator==(const Held& a, std::nullopt_t) { return !a.ptr_; }
    friend bool operator==(const Held& a, const std::optional<T>& b) {
        if (!a.ptr_ || !b) return !a.ptr_ && !b;
        return *a.ptr_ == *b;
    }
    // Against a value, as std::optional compares: equal when present and equal to it (also a
    // text held apart to a string literal).
    template <class U>
    requires(!std::same_as<U, Held> && !std::same_as<U, std::nullopt_t> &&
             !std::same_as<U, std::optional<T>> &&
             requires(const T& t, const U& u) {
                 { t == u } -> std::convertible_to<bool>;
             }) friend bool
    operator==(const Held& a, const U& b) {
        return a.ptr_ && *a.ptr_ == b;
    }

private:
    std::unique_ptr<T> ptr_;
};

// A text that costs one pointer while it is empty and is held on the heap otherwise; it reads as
// a std::string. For the texts of records an answer may hold by the million. It is never changed
// in place, only replaced, so copies share one text: the views copy every message of a thread
// on each rebuild, and a copy then costs no allocation.
class HeldText {
public:
    HeldText() noexcept = default;
    HeldText(std::string text) { // NOLINT: converts like a string
        if (!text.empty()) shared_ = new Shared{{1}, std::move(text)};
    }
    HeldText(std::string_view text) : HeldText(std::string(text)) {} // NOLINT
    HeldText(const char* text) : HeldText(std::string(text)) {}      // NOLINT
    HeldText(const HeldText& other) noexcept : shared_(other.shared_) {
        if (shared_) shared_->users.fetch_add(1, std::memory_order_relaxed);
    }
    HeldText(HeldText&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)) {}
    HeldText& operator=(HeldText other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~HeldText() {
        if (shared_ && shared_->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared_;
    }

    const std::string& str() const { return shared_ ? shared_->text : empty_text(); }
    operator const std::string&() const { return str(); } // NOLINT: reads as a string
    operator std::string_view() const { return str(); }   // NOLINT: and as its view
    bool empty() const noexcept { return !shared_; }
    std::size_t size() const { return str().size(); }

    friend bool operator==(const HeldText& a, const HeldText& b) { return a.str() == b.str(); }
    friend bool operator==(const HeldText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const HeldText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const HeldText& a, const char* b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const HeldText& t) { return out << t.str(); }

private:
    static const std::string& empty_text() {
        static const std::string none;
        return none;
    }

    // Copies may live on other threads (an answer is read on a worker, its records shown on the
    // window's thread), so the count of users is atomic.
    struct Shared {
        std::atomic<std::size_t> users;
        const std::string text;
    };
    Shared* shared_ = nullptr;
};

} // namespace bv::api
