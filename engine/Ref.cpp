#include "engine/Ref.h"

#include <vector>

namespace eng {

namespace {
std::vector<Ref*>& pool() {
    static std::vector<Ref*> p;
    return p;
}
}  // namespace

void Ref::release() {
    if (--m_refs == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

void AutoreleasePool::add(Ref* r) { pool().push_back(r); }

void AutoreleasePool::drain() {
    // Releasing may free objects that autorelease others in their destructors; loop until empty.
    auto& p = pool();
    while (!p.empty()) {
        std::vector<Ref*> batch;
        batch.swap(p);
        for (Ref* r : batch) r->release();
        if (p.capacity() < batch.capacity()) p.reserve(batch.capacity());
    }
}

size_t AutoreleasePool::size() { return pool().size(); }

}  // namespace eng
