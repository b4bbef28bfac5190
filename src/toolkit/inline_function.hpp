#pragma once
// A copyable callable taking no arguments, kept inside the object itself when it fits (as a
// list row's arguments do) and on the heap otherwise. Lazy elements hold their builders in one:
// describing a thousand rows then costs no allocation of the builders' own, where
// std::function would make one per row (it keeps only two pointers' worth inside).

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace bv::toolkit {

template <class R, std::size_t Capacity>
class InlineFunction {
public:
    InlineFunction() = default;

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, InlineFunction> &&
             std::is_invocable_r_v<R, const std::remove_cvref_t<F>&>)
        InlineFunction(F&& f) { // NOLINT(google-explicit-constructor)
        using T = std::remove_cvref_t<F>;
        if constexpr (fits<T>) {
            ::new (static_cast<void*>(buffer_)) T(std::forward<F>(f));
            ops_ = &inline_ops<T>;
        } else {
            ::new (static_cast<void*>(buffer_)) T*(new T(std::forward<F>(f)));
            ops_ = &heap_ops<T>;
        }
    }

    InlineFunction(const InlineFunction& other) : ops_(other.ops_) {
        if (ops_) ops_->copy(buffer_, other.buffer_);
    }
    InlineFunction(InlineFunction&& other) noexcept : ops_(std::exchange(other.ops_, nullptr)) {
        if (ops_) ops_->move(buffer_, other.buffer_);
    }
    InlineFunction& operator=(const InlineFunction& other) {
        if (this != &other) {
            InlineFunction copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            reset();
            ops_ = std::exchange(other.ops_, nullptr);
            if (ops_) ops_->move(buffer_, other.buffer_);
        }
        return *this;
    }
    ~InlineFunction() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    // Calling an empty one is a programming error, as with std::function (which throws).
    R operator()() const { return ops_->call(buffer_); }

private:
    struct Ops {
        R (*call)(const void*);
        void (*copy)(void* to, const void* from);
        void (*move)(void* to, void* from) noexcept; // leaves `from` destroyed
        void (*destroy)(void*) noexcept;
    };

    template <class T>
    static constexpr bool
        fits = sizeof(T) <= Capacity &&
               alignof(T) <= alignof(void*) && std::is_nothrow_move_constructible_v<T>;

    template <class T>
    static constexpr Ops inline_ops{
        [](const void* p) -> R { return (*static_cast<const T*>(p))(); },
        [](void* to, const void* from) { ::new (to) T(*static_cast<const T*>(from)); },
        [](void* to, void* from) noexcept {
            ::new (to) T(std::move(*static_cast<T*>(from)));
            static_cast<T*>(from)->~T();
        },
        [](void* p) noexcept { static_cast<T*>(p)->~T(); },
    };

    template <class T>
    static constexpr Ops heap_ops{
        [](const void* p) -> R { return (**static_cast<T* const*>(p))(); },
        [](void* to, const void* from) { ::new (to) T*(new T(**static_cast<T* const*>(from))); },
        [](void* to, void* from) noexcept { ::new (to) T*(*static_cast<T**>(from)); },
        [](void* p) noexcept { delete *static_cast<T**>(p); },
    };

    void reset() {
        if (ops_) ops_->destroy(buffer_);
        ops_ = nullptr;
    }

    alignas(void*) unsigned char buffer_[Capacity];
    const Ops* ops_ = nullptr;
};

} // namespace bv::toolkit
