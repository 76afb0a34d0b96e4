/*
 * Routes touches and keys from a scene root to the listeners registered on its nodes. For a
 * touch-down or a key, collect() walks the tree and fills a scratch list with the matching
 * listeners, front-most first, and the handlers run from that list. Listeners that accept a
 * touch-down are remembered as claimers, and the moves and the end go to them without another
 * walk. Nodes are held as bare pointers, so their entries must go before they do; Node's
 * destructor sees to that.
 */
#include "engine/Events.h"

#include <algorithm>

#include "engine/Node.h"

namespace eng {

TouchListener* TouchListener::create() {
    auto* l = new TouchListener();
    l->autorelease();
    return l;
}

KeyListener* KeyListener::create() {
    auto* l = new KeyListener();
    l->autorelease();
    return l;
}

EventDispatcher::EventDispatcher() = default;
EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::addTouchListener(TouchListener* l, Node* node) {
    if (!l || !node) return;
    m_entries.push_back({RefPtr<Ref>(l), node, true, m_nextOrder++});
    // collect() and Node's destructor skip nodes whose count is zero, so whatever adds or drops an
    // entry must keep this number in step.
    ++node->listenerCount();
}

void EventDispatcher::addKeyListener(KeyListener* l, Node* node) {
    if (!l || !node) return;
    m_entries.push_back({RefPtr<Ref>(l), node, false, m_nextOrder++});
    ++node->listenerCount();
}

void EventDispatcher::removeListenersFor(Node* node) {
    std::erase_if(m_entries, [node](const Entry& e) { return e.node == node; });
    std::erase_if(m_claimers, [node](const Claim& c) { return c.node == node; });
    // A handler may destroy a node while touchBegan() or keyEvent() is still working through this
    // list, and the loop would then ask a dead node whether it is running.
    std::erase_if(m_scratch, [node](const Claim& c) { return c.node == node; });
    node->listenerCount() = 0;
}

void EventDispatcher::removeListener(Ref* listener) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->listener.get() == listener) {
            --it->node->listenerCount();
            m_entries.erase(it);
            break;
        }
    }
    std::erase_if(m_claimers, [listener](const Claim& c) { return c.listener.get() == listener; });
}

void EventDispatcher::collect(Node* root, bool touch) {
    m_scratch.clear();
    if (!root) return;
    // Draw order, then registration order within a node; reversed so the top-most comes first.
    root->walkInDrawOrder([&](Node* n) {
        if (n->listenerCount() == 0) return;
        for (const auto& e : m_entries)
            if (e.node == n && e.touch == touch) m_scratch.push_back({e.listener, n});
    });
    // If A is drawn before B, and B registered b1 and then b2, the list a, b1, b2 becomes b2, b1,
    // a: within one node the latest registration is asked first.
    std::reverse(m_scratch.begin(), m_scratch.end());
}

void EventDispatcher::touchBegan(Node* root, Vec2 location, int pointer) {
    if (m_fingerDown) return;  // one pointer at a time
    m_fingerDown = true;
    m_pointer = pointer;
    m_claimers.clear();
    m_touch.m_location = m_touch.m_previous = m_touch.m_start = location;
    ++m_touch.m_id;
    // The finger is recorded even while dispatch is off. Switching on mid-touch therefore does not
    // let a second finger in, and the first has no claimers to receive its moves.
    if (!m_enabled) return;
    collect(root, true);
    Event ev(Event::Type::Touch);
    // m_scratch may shrink while handlers run (a listener's node going away); index it.
    for (size_t i = 0; i < m_scratch.size(); ++i) {
        // A copy, because the handler may cause this element to be erased from the list.
        Claim c = m_scratch[i];
        if (!c.node->isRunning()) continue;
        auto* l = static_cast<TouchListener*>(c.listener.get());
        if (l->onTouchBegan && l->onTouchBegan(&m_touch, &ev)) {
            m_claimers.push_back(c);
            // Swallowing counts only after a claim; a swallowing listener that returned false lets
            // the touch go on to those below.
            if (l->isSwallowTouches()) break;
        }
    }
    m_scratch.clear();
}

void EventDispatcher::touchMoved(Node*, Vec2 location, int pointer) {
    if (!m_fingerDown || pointer != m_pointer) return;
    m_touch.m_previous = m_touch.m_location;
    m_touch.m_location = location;
    // Positions are updated before this test. After moves to 10 and 20 with dispatch off, a move
    // to 25 with it on reports 20 as the previous place.
    if (!m_enabled) return;
    Event ev(Event::Type::Touch);
    for (size_t i = 0; i < m_claimers.size(); ++i) {
        Claim c = m_claimers[i];
        auto* l = static_cast<TouchListener*>(c.listener.get());
        if (c.node->isRunning() && l->onTouchMoved) l->onTouchMoved(&m_touch, &ev);
    }
}

void EventDispatcher::touchEnded(Node*, Vec2 location, int pointer) {
    if (!m_fingerDown || pointer != m_pointer) return;
    m_fingerDown = false;
    m_touch.m_previous = m_touch.m_location;
    m_touch.m_location = location;
    std::vector<Claim> claimers;
    // Taken out before any handler runs, so a handler that calls resetTouch() does not clear the
    // list being walked.
    claimers.swap(m_claimers);
    if (!m_enabled) return;  // the end is dropped; the finger is up all the same
    Event ev(Event::Type::Touch);
    for (auto& c : claimers) {
        auto* l = static_cast<TouchListener*>(c.listener.get());
        if (c.node->isRunning() && l->onTouchEnded) l->onTouchEnded(&m_touch, &ev);
    }
}

void EventDispatcher::keyEvent(Node* root, KeyCode code, bool pressed) {
    if (!m_enabled) return;
    collect(root, false);
    Event ev(Event::Type::Keyboard);
    for (size_t i = 0; i < m_scratch.size(); ++i) {
        Claim c = m_scratch[i];
        if (!c.node->isRunning()) continue;
        auto* l = static_cast<KeyListener*>(c.listener.get());
        auto& fn = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (fn) fn(code, &ev);
    }
    m_scratch.clear();
}

void EventDispatcher::resetTouch() {
    // With the flag down, later moves and the end of the old finger are ignored until a new touch
    // begins.
    m_fingerDown = false;
    m_claimers.clear();
}

}  // namespace eng
