// Input: single-pointer touches with scene-graph priority, released keys, the global dispatch switch.
#pragma once

#include <functional>
#include <vector>

#include "engine/Base.h"
#include "engine/Ref.h"

namespace eng {

class Node;

// Key codes the game cares about.
enum class KeyCode : int { Unknown = 0, Back = 6 };

// One finger. Locations are window coordinates (design points, origin bottom left).
class Touch {
public:
    Vec2 getLocation() const { return m_location; }
    Vec2 getPreviousLocation() const { return m_previous; }
    Vec2 getStartLocation() const { return m_start; }
    int getId() const { return m_id; }

private:
    friend class EventDispatcher;
    Vec2 m_location, m_previous, m_start;
    int m_id = 0;
};

// What a handler is given besides the touch or key.
class Event {
public:
    enum class Type { Touch, Keyboard };
    explicit Event(Type t) : m_type(t) {}
    Type type() const { return m_type; }
private:
    Type m_type;
};

// Receives one touch at a time. A listener whose began-handler returns true claims the touch and
// gets its moves and its end; a claiming listener that swallows hides the touch from those below.
class TouchListener : public Ref {
public:
    static TouchListener* create();
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    void setSwallowTouches(bool s) { m_swallow = s; }
    bool isSwallowTouches() const { return m_swallow; }
private:
    bool m_swallow = false;
};

// Receives every key press and release; nothing swallows keys.
class KeyListener : public Ref {
public:
    static KeyListener* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

// Delivers input to listeners of the running scene, top-most first (reverse draw order).
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    void addTouchListener(TouchListener* l, Node* node);
    void addKeyListener(KeyListener* l, Node* node);
    void removeListenersFor(Node* node);
    void removeListener(Ref* listener);

    // The global switch: while off, input is dropped, not queued.
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    // Entry points used by the director with window coordinates. `root` is the running scene.
    // One pointer at a time: while a finger is down, other pointers' downs, moves and ups are
    // ignored.
    void touchBegan(Node* root, Vec2 location, int pointer = 0);
    void touchMoved(Node* root, Vec2 location, int pointer = 0);
    void touchEnded(Node* root, Vec2 location, int pointer = 0);
    void keyEvent(Node* root, KeyCode code, bool pressed);
    // Forgets the current finger without telling anyone (a scene change).
    void resetTouch();
    // True while a finger is down (claimed or not).
    bool fingerDown() const { return m_fingerDown; }

private:
    struct Entry {
        RefPtr<Ref> listener;
        Node* node;
        bool touch;
        uint64_t order;
    };
    struct Claim {
        RefPtr<Ref> listener;
        Node* node;
    };
    void collect(Node* root, bool touch);
    std::vector<Entry> m_entries;
    uint64_t m_nextOrder = 0;
    bool m_enabled = true;
    bool m_fingerDown = false;
    int m_pointer = 0;  // the finger that is down
    Touch m_touch;
    std::vector<Claim> m_claimers;
    std::vector<Claim> m_scratch;
};

}  // namespace eng
