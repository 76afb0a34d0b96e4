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
    // Starts a new frame: one-shots scheduled from now on first count time in the next update.
    void beginFrame() { ++m_frame; }
    // Runs per-frame timers, then due one-shots. A one-shot's clock starts on the frame after the
    // one that scheduled it, wherever it was scheduled from, so 0.5 s is the 30th frame after.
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
        uint64_t born;  // the frame it was scheduled in
    };
    void sweep();
    std::vector<Timer> m_timers;
    std::vector<Timer> m_added;
    bool m_updating = false;
    uint64_t m_frame = 0;
};

}  // namespace eng
