#pragma once
// A value of the application's own type (a message or a command) carried through the toolkit
// without the toolkit knowing the type. Copies share one immutable value; equality compares the
// values when both hold the same type, so tasks and views stay comparable in tests.

#include <memory>
#include <typeinfo>
#include <utility>

namespace bv::toolkit {

class Payload {
public:
    Payload() = default;

    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, Payload>)
        Payload(T value) // NOLINT(google-explicit-constructor): messages convert implicitly
        : value_(std::make_shared<const std::decay_t<T>>(std::move(value))),
          type_(&typeid(std::decay_t<T>)), equal_(&equal_as<std::decay_t<T>>) {}

    bool empty() const { return !value_; }

    template <class T>
    const T* get() const {
        return value_ && *type_ == typeid(T) ? static_cast<const T*>(value_.get()) : nullptr;
    }

    friend bool operator==(const Payload& a, const Payload& b) {
        if (a.value_ == b.value_) return true;
        if (!a.value_ || !b.value_ || *a.type_ != *b.type_) return false;
        return a.equal_(a.value_.get(), b.value_.get());
    }

private:
    template <class T>
    static bool equal_as(const void* a, const void* b) {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    }

    std::shared_ptr<const void> value_;
    const std::type_info* type_ = nullptr;
    bool (*equal_)(const void*, const void*) = nullptr;
};

} // namespace bv::toolkit
