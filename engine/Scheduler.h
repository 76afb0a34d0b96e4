// Timers: one-shot delayed callbacks and per-frame updates, on nodes or on plain objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace eng {

// Runs timers once a frame. A timer owned by a node waits (its clock stands still) while the node
// is not running; a timer owned by a plain object always runs.
class Scheduler {
public:
    // A one-shot timer after `delay` seconds.
    void scheduleOnce(const void* owner, Node* node, TimerCallback fn, float delay);
    // A per-frame timer; `key` names it for unscheduling (an existing key is replaced).
    void scheduleEveryFrame(const void* owner, Node* node, TimerCallback fn, const std::string& key);
    void unschedule(const void* owner, const std::string& key);
    void unscheduleAll(const void* owner);
    // Runs per-frame timers, then due one-shots.
    void update(float dt);
    size_t size() const { return m_timers.size(); }

private:
    struct Timer {
        const void* owner;
        Node* node;
        TimerCallback fn;
        std::string key;  // empty for one-shots
        double delay;
        double elapsed;
        bool everyFrame;
        bool dead;
    };
    void sweep();
    std::vector<Timer> m_timers;
    std::vector<Timer> m_added;
    bool m_updating = false;
};

}  // namespace eng
