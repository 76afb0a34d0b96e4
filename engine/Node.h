// The scene graph: nodes with a transform, children sorted by z, actions, timers and listeners.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Base.h"
#include "engine/Ref.h"

namespace eng {

class Action;
class DrawList;

// A timed callback; the float is the time since the previous call (or the delay, for one-shots).
using TimerCallback = std::function<void(float)>;

// The base of everything in a scene. Position is the anchor's place in the parent; rotation is in
// degrees, positive clockwise on screen; the transform is cached and rebuilt only after a change.
class Node : public Ref {
public:
    static Node* create();
    ~Node() override;
    virtual bool init() { return true; }

    // Children. A parent owns its children; removal during a callback is safe.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZ);
    virtual void addChild(Node* child, int localZ, int tag);
    void removeChild(Node* child);
    void removeFromParent();
    void removeAllChildren();
    Node* getParent() const { return m_parent; }
    const std::vector<Node*>& getChildren() const { return m_children; }
    Node* getChildByTag(int tag) const;

    // Placement.
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    Vec2 getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setAnchorPoint(Vec2 a);
    Vec2 getAnchorPoint() const { return m_anchor; }
    // When set, the position places the node's bottom-left corner; it still scales and turns about
    // its anchor (layers, scenes and menus work this way).
    void setIgnoreAnchorForPosition(bool ignore);
    bool isIgnoreAnchorForPosition() const { return m_ignoreAnchor; }
    virtual void setContentSize(Size s);
    Size getContentSize() const { return m_contentSize; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, m_scaleY); }
    void setScaleY(float sy) { setScale(m_scaleX, sy); }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // The x scale; meant for uniformly scaled nodes.
    float getScale() const { return m_scaleX; }
    void setRotation(float degrees);
    float getRotation() const { return m_rotation; }

    // Order, identity and look.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return m_localZ; }
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& getName() const { return m_name; }
    virtual void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }
    // 0 to 255; applies to this node's own drawing only.
    virtual void setOpacity(uint8_t o) { m_opacity = o; }
    uint8_t getOpacity() const { return m_opacity; }
    void setColor(Color3B c) { m_color = c; }
    Color3B getColor() const { return m_color; }

    // Geometry. The bounding box is the axis-aligned box of the transformed content rectangle in
    // the parent's space; visibility does not change it.
    Rect getBoundingBox() const;
    const Affine& nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;

    // Life in the running scene. Timers, actions and listeners of a node wait while it is not running.
    bool isRunning() const { return m_running; }
    virtual void onEnter();
    virtual void onExit();

    // Actions.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t getNumberOfRunningActions() const;

    // Timers. One-shots run once, on the first frame on which their delay has elapsed; two pending
    // one-shots of the same function are two timers.
    void scheduleOnce(TimerCallback fn, float delay);
    // Runs `fn` every frame until unscheduled by `key`.
    void schedule(TimerCallback fn, const std::string& key);
    void unschedule(const std::string& key);
    // Runs update() every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) {}
    void unscheduleAllCallbacks();

    // Drawing: appends this subtree to the draw list in draw order.
    void visit(DrawList& list, const Affine& parentWorld, bool parentMoved);
    // Appends this node's own quads; `world` is its node-to-window transform.
    virtual void draw(DrawList& list, const Affine& world) {}

    // Calls fn on this node and every descendant in draw order (children z < 0, node, z >= 0).
    void walkInDrawOrder(const std::function<void(Node*)>& fn);
    // A readable class name for logs and scripts (the dynamic type, demangled).
    std::string className() const;
    // A number unique to this node for the engine's life.
    uint64_t uniqueId() const { return m_id; }
    // Internal: number of event listeners attached (kept by the dispatcher).
    int& listenerCount() { return m_listenerCount; }

public:
    Node();

protected:
    void markTransformDirty() { m_transformDirty = true; m_worldDirty = true; }
    void sortChildren();

private:
    void detachChild(Node* child, bool cleanup);

    Node* m_parent = nullptr;
    std::vector<Node*> m_children;  // owned: each is retained
    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    int m_localZ = 0;
    uint32_t m_arrival = 0;
    int m_tag = -1;
    std::string m_name;
    bool m_visible = true;
    bool m_ignoreAnchor = false;
    bool m_running = false;
    bool m_reorderDirty = false;
    uint8_t m_opacity = 255;
    Color3B m_color;
    int m_listenerCount = 0;
    uint64_t m_id = 0;
    mutable bool m_transformDirty = true;
    mutable Affine m_transform;
    Affine m_world;
    bool m_worldDirty = true;
};

}  // namespace eng
