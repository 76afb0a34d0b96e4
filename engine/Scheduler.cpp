#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Director.h"

namespace eng {

namespace {
// Frame times are summed in double; the margin keeps a 3.5 s timer from slipping a frame on rounding.
constexpr double kDueEpsilon = 1e-6;
}

void Scheduler::scheduleOnce(const void* owner, Node* node, TimerCallback fn, float delay) {
    Timer t{owner, node, std::move(fn), {}, static_cast<double>(delay), 0.0, false, false, m_frame};
    (m_updating ? m_added : m_timers).push_back(std::move(t));
}

void Scheduler::scheduleEveryFrame(const void* owner, Node* node, TimerCallback fn, const std::string& key) {
    unschedule(owner, key);
    Timer t{owner, node, std::move(fn), key, 0.0, 0.0, true, false, m_frame};
    (m_updating ? m_added : m_timers).push_back(std::move(t));
}

void Scheduler::unschedule(const void* owner, const std::string& key) {
    for (auto* list : {&m_timers, &m_added})
        for (auto& t : *list)
            if (t.owner == owner && t.everyFrame && t.key == key) t.dead = true;
    if (!m_updating) sweep();
}

void Scheduler::unscheduleAll(const void* owner) {
    for (auto* list : {&m_timers, &m_added})
        for (auto& t : *list)
            if (t.owner == owner) t.dead = true;
    if (!m_updating) sweep();
}

void Scheduler::sweep() {
    std::erase_if(m_timers, [](const Timer& t) { return t.dead; });
    std::erase_if(m_added, [](const Timer& t) { return t.dead; });
}

namespace {
// True when the node's scene has asked to be replaced: its one-shots are cancelled.
bool inSceneBeingLeft(const Node* node) {
    const Node* root = node;
    while (root->getParent()) root = root->getParent();
    auto* scene = dynamic_cast<const Scene*>(root);
    return scene && scene->isBeingLeft();
}
}  // namespace

void Scheduler::update(float dt) {
    m_updating = true;
    Director* director = Director::get();
    const size_t n = m_timers.size();
    // Per-frame timers first, then the one-shots that have come due.
    for (int pass = 0; pass < 2; ++pass) {
        bool everyFrame = pass == 0;
        for (size_t i = 0; i < n; ++i) {
            Timer& t = m_timers[i];
            if (t.dead || t.everyFrame != everyFrame) continue;
            if (t.node && !t.node->isRunning()) continue;  // waits, clock stopped
            if (everyFrame) {
                Director::Handling unit(director, t.node);
                t.fn(dt);
                continue;
            }
            if (t.born == m_frame) continue;  // scheduled this frame: counts from the next
            if (t.node && inSceneBeingLeft(t.node)) {
                t.dead = true;
                continue;
            }
            t.elapsed += dt;
            if (t.elapsed + kDueEpsilon >= t.delay) {
                t.dead = true;
                // Move the callback out: running it may unschedule or reschedule on this owner.
                TimerCallback fn = std::move(t.fn);
                Director::Handling unit(director, t.node);
                fn(static_cast<float>(t.elapsed));
            }
        }
    }
    m_updating = false;
    std::erase_if(m_timers, [](const Timer& t) { return t.dead; });
    for (auto& t : m_added)
        if (!t.dead) m_timers.push_back(std::move(t));
    m_added.clear();
}

}  // namespace eng
