/*
 * Keeps the scene tree: parents hold references to their children, transforms are cached, and
 * drawing and input walk the children in the same order. Setters mostly just mark state as stale;
 * nodeToParentTransform(), sortChildren() and visit() bring it up to date when it is needed.
 * Actions, timers and listeners live in the director's services under the node's address, so the
 * destructor clears them there. Entering and leaving a running scene travels down the tree through
 * onEnter() and onExit().
 */
#include "engine/Node.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/Action.h"
#include "engine/Director.h"

namespace eng {

namespace {
uint64_t g_nextNodeId = 1;
uint32_t g_nextArrival = 1;
}  // namespace

Node* Node::create() { return makeAutoreleased<Node>(); }

Node::Node() : m_id(g_nextNodeId++) {}

Node::~Node() {
    if (Director* d = Director::get()) {
        d->actions().removeAllFrom(this);
        d->scheduler().unscheduleAll(this);
        if (m_listenerCount > 0) d->events().removeListenersFor(this);
    }
    for (Node* c : m_children) {
        // A child that someone else also holds outlives this node and must not keep a pointer to
        // it.
        c->m_parent = nullptr;
        c->release();
    }
}

void Node::addChild(Node* child) { addChild(child, child ? child->m_localZ : 0); }

void Node::addChild(Node* child, int localZ) { addChild(child, localZ, child ? child->m_tag : -1); }

void Node::addChild(Node* child, int localZ, int tag) {
    // A child that already has a parent is ignored, not moved; remove it from the old one first.
    if (!child || child->m_parent || child == this) return;
    // This reference is given back by detachChild() or by the parent's destructor.
    child->retain();
    child->m_parent = this;
    child->m_localZ = localZ;
    child->m_tag = tag;
    // Breaks ties between siblings of equal z. Adding a node again gives it a new number, which
    // puts it in front of them.
    child->m_arrival = g_nextArrival++;
    child->m_worldDirty = true;
    m_children.push_back(child);
    m_reorderDirty = true;
    // Comes last, so that onEnter() finds the parent, z and tag in place. Under a parent that is
    // not running, the child enters later, together with it.
    if (m_running) child->onEnter();
}

void Node::detachChild(Node* child, bool cleanup) {
    // Runs while the parent pointer is still set, so an onExit() can reach the parent, although
    // the child has already left its list.
    if (child->m_running) child->onExit();
    if (cleanup) {
        child->stopAllActions();
        child->unscheduleAllCallbacks();
    }
    child->m_parent = nullptr;
    // Keep the child alive until the end of the frame: it may be the one whose callback is running.
    child->autorelease();
}

void Node::removeChild(Node* child) {
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i] == child) {
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
            detachChild(child, true);
            return;
        }
    }
}

void Node::removeFromParent() {
    if (m_parent) m_parent->removeChild(this);
}

void Node::removeAllChildren() {
    std::vector<Node*> old;
    // The list is emptied first, so a child that some onExit() adds here goes into the new list
    // and survives this call.
    old.swap(m_children);
    for (Node* c : old) detachChild(c, true);
}

Node* Node::getChildByTag(int tag) const {
    // With duplicate tags the first in list order is returned, and sorting can change that order.
    for (Node* c : m_children)
        if (c->m_tag == tag) return c;
    return nullptr;
}

void Node::setPosition(Vec2 p) {
    if (p == m_position) return;
    m_position = p;
    markTransformDirty();
}

void Node::setAnchorPoint(Vec2 a) {
    if (a == m_anchor) return;
    m_anchor = a;
    markTransformDirty();
}

void Node::setIgnoreAnchorForPosition(bool ignore) {
    m_ignoreAnchor = ignore;
    markTransformDirty();
}

void Node::setContentSize(Size s) {
    if (s == m_contentSize) return;
    m_contentSize = s;
    markTransformDirty();
}

void Node::setScale(float sx, float sy) {
    if (sx == m_scaleX && sy == m_scaleY) return;
    m_scaleX = sx;
    m_scaleY = sy;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    if (degrees == m_rotation) return;
    m_rotation = degrees;
    markTransformDirty();
}

void Node::setLocalZOrder(int z) {
    if (z == m_localZ) return;
    m_localZ = z;
    // Only a mark: the sorting waits for the next visit or walk. The arrival number stays as it
    // was.
    if (m_parent) m_parent->m_reorderDirty = true;
}

const Affine& Node::nodeToParentTransform() const {
    if (m_transformDirty) {
        // The minus makes positive degrees turn clockwise with y pointing up: at 90 and scale 1, a
        // is 0 and b is -1, so the x axis points down.
        float rad = -m_rotation * static_cast<float>(M_PI) / 180.0f;
        float cs = 1, sn = 0;
        if (m_rotation != 0) {
            cs = std::cos(rad);
            sn = std::sin(rad);
        }
        Affine t;
        t.a = cs * m_scaleX;
        t.b = sn * m_scaleX;
        t.c = -sn * m_scaleY;
        t.d = cs * m_scaleY;
        Vec2 ap(m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height);
        Vec2 moved = t.apply(ap);  // the anchor after turning and scaling, without translation
        // Size 100 x 50, anchor (0.5, 0.5), scale 2, position (200, 100): ap is (50, 25), moved is
        // (100, 50), and the translation is (100, 50), which puts the anchor at 2 * 50 + 100 =
        // 200, on the position. When the anchor is ignored, the position names the unscaled,
        // unturned bottom left corner, but turning and scaling still go round the anchor.
        Vec2 base = m_ignoreAnchor ? m_position + ap : m_position;
        t.tx = base.x - moved.x;
        t.ty = base.y - moved.y;
        m_transform = t;
        m_transformDirty = false;
    }
    return m_transform;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Built from the ancestors' current transforms instead of m_world, which only visit()
    // refreshes, so it also holds for nodes that moved since the last drawing or were never drawn.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->nodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 world) const { return nodeToWorldTransform().inverse().apply(world); }

Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

Rect Node::getBoundingBox() const {
    // The box is in the parent's space and covers this node's own content size; children that
    // stick out are not counted.
    return nodeToParentTransform().applyToRect(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

void Node::onEnter() {
    m_running = true;
    // Index loop: an onEnter may add children.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->onEnter();
}

void Node::onExit() {
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->onExit();
    m_running = false;
}

Action* Node::runAction(Action* action) {
    // Starting an action needs a live director, while the stopping calls below put up with none.
    if (action) Director::get()->actions().add(action, this);
    return action;
}

void Node::stopAllActions() {
    if (Director* d = Director::get()) d->actions().removeAllFrom(this);
}

void Node::stopAction(Action* action) {
    if (Director* d = Director::get()) d->actions().remove(action);
}

size_t Node::getNumberOfRunningActions() const {
    Director* d = Director::get();
    return d ? d->actions().countFor(this) : 0;
}

void Node::scheduleOnce(TimerCallback fn, float delay) {
    Director::get()->scheduler().scheduleOnce(this, this, std::move(fn), delay);
}

void Node::schedule(TimerCallback fn, const std::string& key) {
    Director::get()->scheduler().scheduleEveryFrame(this, this, std::move(fn), key);
}

void Node::unschedule(const std::string& key) {
    if (Director* d = Director::get()) d->scheduler().unschedule(this, key);
}

void Node::scheduleUpdate() {
    // The key is shared with schedule(): a callback scheduled under "update" by hand is also what
    // unscheduleUpdate() addresses.
    schedule([this](float dt) { update(dt); }, "update");
}

void Node::unscheduleUpdate() { unschedule("update"); }

void Node::unscheduleAllCallbacks() {
    if (Director* d = Director::get()) d->scheduler().unscheduleAll(this);
}

void Node::sortChildren() {
    if (!m_reorderDirty) return;
    // Insertion sort: stable, in place, no allocation; child lists are short and nearly sorted.
    for (size_t i = 1; i < m_children.size(); ++i) {
        // The arrival test is needed besides stability. If A and B share z 0 and A goes to 1 and
        // back with a sort in between, the list reads B, A; A's lower number puts it first again.
        Node* n = m_children[i];
        size_t j = i;
        while (j > 0 && (m_children[j - 1]->m_localZ > n->m_localZ ||
                         (m_children[j - 1]->m_localZ == n->m_localZ && m_children[j - 1]->m_arrival > n->m_arrival))) {
            m_children[j] = m_children[j - 1];
            --j;
        }
        m_children[j] = n;
    }
    m_reorderDirty = false;
}

void Node::visit(DrawList& list, const Affine& parentWorld, bool parentMoved) {
    if (!m_visible) {
        // parentMoved is told only once, so a hidden node has to note it, or it would reappear at
        // its old place.
        if (parentMoved) m_worldDirty = true;
        return;
    }
    bool moved = parentMoved || m_worldDirty;
    if (moved) {
        m_world = parentWorld * nodeToParentTransform();
        m_worldDirty = false;
    }
    sortChildren();
    size_t i = 0;
    // Relies on the sort just above. Children with z -1, 0 and 2 are drawn as -1, this node, 0, 2.
    for (; i < m_children.size() && m_children[i]->m_localZ < 0; ++i) m_children[i]->visit(list, m_world, moved);
    draw(list, m_world);
    for (; i < m_children.size(); ++i) m_children[i]->visit(list, m_world, moved);
}

// Must keep the same order as visit(), or touches would not go to what is seen on top. Unlike
// visit(), it also enters hidden nodes, so handlers have to check visibility themselves, as Menu
// does.
void Node::walkInDrawOrder(const std::function<void(Node*)>& fn) {
    sortChildren();
    size_t i = 0;
    for (; i < m_children.size() && m_children[i]->m_localZ < 0; ++i) m_children[i]->walkInDrawOrder(fn);
    fn(this);
    for (; i < m_children.size(); ++i) m_children[i]->walkInDrawOrder(fn);
}

std::string Node::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && readable) ? readable : mangled;
    // The demangler allocates its result with malloc; on failure the pointer is null, which free()
    // accepts.
    std::free(readable);
    return out;
}

}  // namespace eng
