#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace quorvel {

// The life of the object it is a member of. A `Checked` pointer taken from that object
// reads null once the object is destroyed, whatever path destroyed it, so a component may
// keep one across frames without hearing about the removal. A copied object gets a life of
// its own, and so does its id.
class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>()), id_(next_id()) {}
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    std::weak_ptr<const void> watch() const { return token_; }
    // Process-wide, never reused: names the object in plain data (a formula's series).
    std::uint64_t id() const { return id_; }

private:
    static std::uint64_t next_id() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    std::shared_ptr<const char> token_;
    std::uint64_t id_;
};

// A pointer to a figure, axes or series that is checked before each use: `get` is null once
// the object is gone, even when another object now lives at the same address. Main thread
// only, like the objects it points at.
template <typename T>
class Checked {
public:
    Checked() = default;
    Checked(T* object)  // NOLINT: implicit, so that a plain pointer can be assigned
        : object_(object) {
        if (object != nullptr) alive_ = object->lifetime().watch();
    }

    T* get() const { return alive_.expired() ? nullptr : object_; }
    T* operator->() const { return get(); }
    // Reads like the plain pointer it replaces, checked at each read.
    operator T*() const { return get(); }  // NOLINT: implicit on purpose
    void reset() { *this = Checked{}; }
    // Whether this refers to `object` and it still lives; compares without reading it.
    bool is(const void* object) const { return object != nullptr && get() == object; }

private:
    T* object_ = nullptr;
    std::weak_ptr<const void> alive_;
};

}  // namespace quorvel
