// Intrusive reference counting with an autorelease pool, drained once a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {

// Base of every engine object that is shared between owners (nodes, actions, listeners).
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    // Adds an owner.
    void retain() { ++m_refs; }
    // Drops an owner; the last one deletes the object.
    void release();
    // Hands the creator's reference to the pool: the object dies at the next drain unless retained.
    Ref* autorelease();
    // Current number of owners (the pool counts as one).
    uint32_t referenceCount() const { return m_refs; }

private:
    uint32_t m_refs = 1;
};

// The pool of objects whose creator's reference is released at the end of the frame.
class AutoreleasePool {
public:
    static void add(Ref* r);
    // Releases everything added so far.
    static void drain();
    static size_t size();
};

// An owning smart pointer for Ref objects.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : m_p(p) { if (m_p) m_p->retain(); }
    RefPtr(const RefPtr& o) : m_p(o.m_p) { if (m_p) m_p->retain(); }
    RefPtr(RefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~RefPtr() { if (m_p) m_p->release(); }
    RefPtr& operator=(RefPtr o) noexcept { std::swap(m_p, o.m_p); return *this; }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const RefPtr& o) const { return m_p == o.m_p; }
    bool operator==(const T* o) const { return m_p == o; }

private:
    T* m_p = nullptr;
};

// Runs init() on a fresh object; returns it autoreleased, or null (and deletes it) when init fails.
template <class T, class... Args>
T* makeAutoreleased(Args&&... args) {
    T* obj = new T();
    if (!obj->init(std::forward<Args>(args)...)) {
        delete obj;
        return nullptr;
    }
    obj->autorelease();
    return obj;
}

}  // namespace eng
