/*
 * Changes a node's position, scale, rotation, opacity or picture over time.
 * ActionManager::update() steps its live entries once a call; Action::step() turns the elapsed
 * time into a fraction t, and update(t) applies it to the target. Sequence, Spawn, Repeat and
 * EaseBackOut call their children's update() directly with a fraction they compute, while
 * RepeatForever passes on step(). startWithTarget() must come first, because it records the state
 * that update() works from. A call-back may stop the very action that is running it, so the
 * combinators test m_target again after updating a child.
 */
#include "engine/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace eng {

namespace {
// Float time is accumulated per frame; this keeps 0.5 + 0.7 from missing 1.2 by a rounding error.
constexpr float kTimeEpsilon = 1e-5f;
// Frames of an animation announced before they show: at the loading screen's 0.07 s a frame, two
// give a decoder 0.14 s, several times what a 768 x 1024 picture takes on a phone.
constexpr size_t kFramesAhead = 2;

// Callers of create() do not delete the result; whoever keeps the action holds its own reference,
// as the RefPtr in ActionManager::add() does.
template <class T>
T* autoreleased(T* a) {
    a->autorelease();
    return a;
}
}  // namespace

// An action of zero duration is not done until it has been stepped once, so its update() gets to
// run before the manager drops it.
bool Action::isDone() const { return !m_firstTick && m_elapsed + kTimeEpsilon >= m_duration; }

// Clears the clock as well as setting the target, so Repeat and RepeatForever can run the same
// object round after round.
void Action::startWithTarget(Node* target) {
    m_target = target;
    m_elapsed = 0;
    m_firstTick = true;
}

void Action::step(float dt) {
    // The first step ignores dt: the frame time before it passed without this action, so a timed
    // action begins at exactly t = 0.
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    float t = m_duration > 0 ? std::min(1.0f, m_elapsed / m_duration) : 1.0f;
    // The same test as isDone(), so the step that finishes an action is also the one that hands
    // update() exactly 1.
    if (m_elapsed + kTimeEpsilon >= m_duration) t = 1.0f;
    update(t);
}

// ---- movement -------------------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, Vec2 to) {
    auto* a = new MoveTo(duration);
    a->m_to = to;
    return autoreleased(a);
}
void MoveTo::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_start = t->getPosition();
    // For a relative move m_delta already holds the distance given to create(), and there is no
    // end point to derive it from.
    if (!m_relative) m_delta = m_to - m_start;
}
void MoveTo::update(float t) {
    if (m_target) m_target->setPosition(m_start + m_delta * t);
}

MoveBy* MoveBy::create(float duration, Vec2 by) {
    auto* a = new MoveBy(duration);
    a->m_delta = by;
    a->m_relative = true;
    return autoreleased(a);
}
void MoveBy::startWithTarget(Node* t) {
    MoveTo::startWithTarget(t);
    // Without this reset a repeated move would count the last round's distance as already applied
    // and jump back on its first update.
    m_applied = {};
}
void MoveBy::update(float t) {
    if (!m_target) return;
    // Apply only this move's own progress since the last step, on top of wherever the node is.
    Vec2 want = m_delta * t;
    // Because only the difference is added, two moves on one node sum up. For a move of 100, t =
    // 0.25 adds 25 and t = 0.5 adds another 25.
    m_target->setPosition(m_target->getPosition() + (want - m_applied));
    m_applied = want;
}

ScaleTo* ScaleTo::create(float duration, float s) { return create(duration, s, s); }
ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    auto* a = new ScaleTo(duration);
    a->m_endX = sx;
    a->m_endY = sy;
    return autoreleased(a);
}
void ScaleTo::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_startX = t->getScaleX();
    m_startY = t->getScaleY();
    // In relative mode the end values are factors on the starting scale: from 2 with a factor of
    // 1.5 the difference is 2 * 1.5 - 2 = 1, which ends at 3.
    if (m_relative) {
        m_dX = m_startX * m_endX - m_startX;
        m_dY = m_startY * m_endY - m_startY;
    } else {
        m_dX = m_endX - m_startX;
        m_dY = m_endY - m_startY;
    }
}
void ScaleTo::update(float t) {
    if (m_target) m_target->setScale(m_startX + m_dX * t, m_startY + m_dY * t);
}

ScaleBy* ScaleBy::create(float duration, float s) { return create(duration, s, s); }
ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
    auto* a = new ScaleBy(duration);
    a->m_endX = sx;
    a->m_endY = sy;
    a->m_relative = true;
    return autoreleased(a);
}
void ScaleBy::startWithTarget(Node* t) { ScaleTo::startWithTarget(t); }

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo(duration);
    a->m_to = degrees;
    return autoreleased(a);
}
// From 350 to 10 degrees the raw difference is -340, which becomes +20, so the node turns on to
// 370 rather than back through 340 degrees. The final angle equals the requested one only modulo
// 360.
void RotateTo::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_start = t->getRotation();
    // The short way round.
    m_start = std::fmod(m_start, 360.0f);
    float diff = m_to - m_start;
    diff = std::fmod(diff, 360.0f);
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    m_delta = diff;
}
void RotateTo::update(float t) {
    if (m_target) m_target->setRotation(m_start + m_delta * t);
}

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = new RotateBy(duration);
    a->m_by = degrees;
    return autoreleased(a);
}
void RotateBy::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_start = t->getRotation();
    // Taken whole, unlike in RotateTo: 720 makes two full turns here, where RotateTo from 0 would
    // find a difference of 0.
    m_delta = m_by;
}

JumpBy* JumpBy::create(float duration, Vec2 by, float height, int jumps) {
    auto* a = new JumpBy(duration);
    a->m_delta = by;
    a->m_height = height;
    // At least one jump, so a count of zero or less still gives an arc.
    a->m_jumps = std::max(1, jumps);
    return autoreleased(a);
}
void JumpBy::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_start = t->getPosition();
}
// f is the progress within the current jump, and 4f(1 - f) is a parabola that is 0 at both ends
// and 1 in the middle. With two jumps, t = 0.25 gives f = 0.5 and the full height, and t = 0.5 is
// back on the ground line.
void JumpBy::update(float t) {
    if (!m_target) return;
    float f = std::fmod(t * static_cast<float>(m_jumps), 1.0f);
    // EaseBackOut can pass a t above 1, where fmod would begin another hop.
    if (t >= 1.0f) f = 0;
    float y = m_height * 4 * f * (1 - f);
    m_target->setPosition(m_start + m_delta * t + Vec2(0, y));
}

JumpTo* JumpTo::create(float duration, Vec2 to, float height, int jumps) {
    auto* a = new JumpTo(duration);
    a->m_to = to;
    a->m_height = height;
    a->m_jumps = std::max(1, jumps);
    return autoreleased(a);
}
void JumpTo::startWithTarget(Node* t) {
    JumpBy::startWithTarget(t);
    // Has to follow the base call, which reads m_start from the node.
    m_delta = m_to - m_start;
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo(duration);
    a->m_to = opacity;
    return autoreleased(a);
}
void FadeTo::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_from = t->getOpacity();
}
void FadeTo::update(float t) {
    if (!m_target) return;
    float v = static_cast<float>(m_from) + (static_cast<float>(m_to) - static_cast<float>(m_from)) * t;
    // An eased t above 1 can leave the byte range: fading from 0 to 255 at t = 1.1 gives 280.5,
    // which is held at 255.
    m_target->setOpacity(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))));
}

// ---- instant actions ------------------------------------------------------------------------

void InstantAction::step(float) {
    // Instant actions keep no time; clearing the flag is what lets isDone() turn true after this
    // step.
    m_firstTick = false;
    update(1);
}

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (m_target) m_target->setVisible(true);
}
Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (m_target) m_target->setVisible(false);
}
Place* Place::create(Vec2 to) {
    auto* a = new Place();
    a->m_to = to;
    return autoreleased(a);
}
void Place::update(float) {
    if (m_target) m_target->setPosition(m_to);
}
CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->m_fn = std::move(fn);
    return autoreleased(a);
}
void CallFunc::update(float) {
    if (!m_fn) return;
    // A named object, so that it lives until m_fn() has returned and the call-back runs inside its
    // scope.
    Director::Handling unit(Director::get(), m_target);
    m_fn();
}

DelayTime* DelayTime::create(float duration) { return autoreleased(new DelayTime(duration)); }

// ---- frame animation ------------------------------------------------------------------------

Animation* Animation::create(std::vector<std::string> frames, float delayPerFrame) {
    auto* a = new Animation();
    a->m_frames = std::move(frames);
    a->m_delay = delayPerFrame;
    return autoreleased(a);
}

// The animation must not be null: its duration is read at once.
Animate* Animate::create(Animation* animation) {
    auto* a = new Animate(animation->duration());
    a->m_animation = animation;
    return autoreleased(a);
}
void Animate::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    // No frame has this index, so the first update() sets a picture even if it is frame 0.
    m_shown = -1;
    auto& anim = *m_animation;
    // The ids are stored in the animation, so later runs of it skip the lookups. A size mismatch
    // means they are not filled in yet, and the list is rebuilt from empty to keep ids and frames
    // at matching indices.
    if (anim.m_ids.size() != anim.m_frames.size()) {
        anim.m_ids.clear();
        for (const auto& f : anim.m_frames) anim.m_ids.push_back(Director::get()->pictures().lookup(f));
    }
}
void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(m_target);
    size_t n = m_animation->m_ids.size();
    if (!sprite || n == 0) return;
    // With 4 frames, t = 0.6 gives floor(2.4) = 2. The cap keeps t = 1 from giving index 4, one
    // past the end.
    int idx = static_cast<int>(std::min<float>(static_cast<float>(n) - 1, std::floor(t * static_cast<float>(n))));
    if (t >= 1.0f) idx = static_cast<int>(n) - 1;
    if (idx != m_shown) {
        m_shown = idx;
        sprite->setPictureId(m_animation->m_ids[static_cast<size_t>(idx)]);
    }
    // The next frames, in every frame while they are still to come: a backend that decodes ahead
    // has them ready in time, and lets go of those the animation has passed (a slow machine skips
    // frames) or will not reach (its scene is left).
    PictureCache& pictures = Director::get()->pictures();
    // The bound on n stops the look-ahead at the last frame: with 4 frames and idx 2 only frame 3
    // is announced.
    for (size_t k = size_t(idx) + 1; k < n && k <= size_t(idx) + kFramesAhead; ++k)
        pictures.expectSoon(m_animation->m_ids[k]);
}

// ---- combinators ----------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}
// Null entries are skipped. m_ends holds the time at which each child ends, counted from the start
// of the sequence: durations of 0.5 and 0.7 give 0.5 and 1.2.
Sequence* Sequence::create(const std::vector<Action*>& actions) {
    float total = 0;
    auto* s = new Sequence(0);
    for (Action* a : actions) {
        if (!a) continue;
        s->m_actions.emplace_back(a);
        total += a->getDuration();
        s->m_ends.push_back(total);
    }
    s->m_duration = total;
    return autoreleased(s);
}
void Sequence::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_current = 0;
    m_started = false;
}
// One call may finish several children, so a slow frame skips none of them. With ends at 0.5 and
// 1.2 and now = 0.9, the first child gets its final update(1) and is stopped, then the second
// starts and gets (0.9 - 0.5) / 0.7, about 0.57.
void Sequence::update(float t) {
    float now = t * m_duration;
    while (m_current < m_actions.size()) {
        Action* a = m_actions[m_current].get();
        if (!m_started) {
            // Started only when its turn comes, so that a child such as MoveTo reads the position
            // its predecessors left behind.
            a->startWithTarget(m_target);
            m_started = true;
        }
        float start = m_current == 0 ? 0 : m_ends[m_current - 1];
        float d = a->getDuration();
        // At t = 1 the remaining children are all run to their ends, whatever rounding did to the
        // summed times.
        if (t >= 1.0f || now + kTimeEpsilon >= m_ends[m_current]) {
            a->update(1);
            a->stop();
            ++m_current;
            m_started = false;
            // The last call may have stopped us (stopAllActions from a call-back).
            if (!m_target) return;
            continue;
        }
        a->update(d > 0 ? (now - start) / d : 1);
        break;
    }
}
void Sequence::stop() {
    // Children after the current one have not been started, and those before it were stopped as
    // they finished.
    if (m_current < m_actions.size() && m_started) m_actions[m_current]->stop();
    Action::stop();
}

Spawn* Spawn::create(std::initializer_list<Action*> actions) {
    auto* s = new Spawn(0);
    float longest = 0;
    for (Action* a : actions) {
        if (!a) continue;
        s->m_actions.emplace_back(a);
        longest = std::max(longest, a->getDuration());
    }
    // The longest child sets the length; shorter ones end early and wait in m_finished.
    s->m_duration = longest;
    s->m_finished.assign(s->m_actions.size(), false);
    return autoreleased(s);
}
void Spawn::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    std::fill(m_finished.begin(), m_finished.end(), false);
    for (auto& a : m_actions) a->startWithTarget(t);
}
void Spawn::update(float t) {
    float now = t * m_duration;
    for (size_t i = 0; i < m_actions.size(); ++i) {
        // A finished child must not be updated again, or a CallFunc would fire in every frame
        // until the longest child ends.
        if (m_finished[i]) continue;
        Action* a = m_actions[i].get();
        float d = a->getDuration();
        // Each child runs on its own duration: beside a child of 1 s, one of 0.5 s reaches f = 1
        // when t is 0.5.
        float f = (d > 0 && t < 1.0f) ? std::min(1.0f, now / d) : 1.0f;
        a->update(f);
        if (f >= 1.0f) {
            a->stop();
            m_finished[i] = true;
        }
        if (!m_target) return;
    }
}
void Spawn::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (!m_finished[i]) m_actions[i]->stop();
    Action::stop();
}

Repeat* Repeat::create(Action* inner, unsigned times) {
    auto* r = new Repeat(inner->getDuration() * static_cast<float>(times));
    r->m_inner = inner;
    r->m_times = std::max(1u, times);
    return autoreleased(r);
}
void Repeat::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_done = 0;
    m_inner->startWithTarget(t);
}
void Repeat::update(float t) {
    float d = m_inner->getDuration();
    float now = t * m_duration;
    while (m_done < m_times && (t >= 1.0f || d <= 0 || now + kTimeEpsilon >= d * static_cast<float>(m_done + 1))) {
        m_inner->update(1);
        m_inner->stop();
        ++m_done;
        if (!m_target) return;
        // Starting again makes the inner action read the node's present state, so a relative one
        // continues from where the last round ended.
        if (m_done < m_times) m_inner->startWithTarget(m_target);
        if (d <= 0 && t < 1.0f) return;  // instant inner: one round per frame
    }
    if (m_done < m_times) m_inner->update((now - d * static_cast<float>(m_done)) / d);
}
void Repeat::stop() {
    // After the last round update() has already stopped the inner action.
    if (m_done < m_times) m_inner->stop();
    Action::stop();
}

RepeatForever* RepeatForever::create(Action* inner) {
    auto* r = new RepeatForever();
    r->m_inner = inner;
    return autoreleased(r);
}
void RepeatForever::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_inner->startWithTarget(t);
}
void RepeatForever::step(float dt) {
    m_firstTick = false;
    m_inner->step(dt);
    if (m_target && m_inner->isDone()) {
        // Carry the overshoot into the next round so the loop does not drift.
        float over = m_inner->elapsed() - m_inner->getDuration();
        // The overshoot has to be read before this restart, which sets the elapsed time back to 0.
        m_inner->stop();
        m_inner->startWithTarget(m_target);
        // Uses up the first step, which ignores its dt; without it the overshoot passed next would
        // be lost.
        m_inner->step(0);
        if (over > 0) m_inner->step(over);
    }
}
void RepeatForever::stop() {
    m_inner->stop();
    Action::stop();
}

EaseBackOut* EaseBackOut::create(Action* inner) {
    auto* e = new EaseBackOut(inner->getDuration());
    e->m_inner = inner;
    return autoreleased(e);
}
// Runs from 0 to 1 but rises past the end to about 1.1 near t = 0.58 before settling, so the inner
// action must cope with fractions above 1.
float EaseBackOut::curve(float t) {
    const float s = 1.70158f;
    float u = t - 1;
    return u * u * ((s + 1) * u + s) + 1;
}
void EaseBackOut::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_inner->startWithTarget(t);
}
// The end is passed as exactly 1 instead of a computed value, since combinators finish their
// children on t >= 1.
void EaseBackOut::update(float t) { m_inner->update(t >= 1.0f ? 1.0f : curve(t)); }
void EaseBackOut::stop() {
    m_inner->stop();
    Action::stop();
}

// ---- the manager ----------------------------------------------------------------------------

void ActionManager::add(Action* action, Node* target) {
    action->startWithTarget(target);
    Entry e{target, RefPtr<Action>(action), false};
    if (m_stepping) {
        m_added.push_back(std::move(e));
    } else {
        m_entries.push_back(std::move(e));
    }
}

// Entries are marked dead before stop(), so none is stopped twice. During update() they stay in
// the list, which keeps the indices valid and the action referenced while its own call-back may
// still be running.
void ActionManager::removeAllFrom(Node* target) {
    for (auto* list : {&m_entries, &m_added}) {
        for (auto& e : *list) {
            if (e.target == target && !e.dead) {
                e.dead = true;
                e.action->stop();
            }
        }
    }
    if (!m_stepping) {
        std::erase_if(m_entries, [](const Entry& e) { return e.dead; });
        std::erase_if(m_added, [](const Entry& e) { return e.dead; });
    }
}

void ActionManager::remove(Action* action) {
    for (auto* list : {&m_entries, &m_added}) {
        for (auto& e : *list) {
            if (e.action == action && !e.dead) {
                e.dead = true;
                e.action->stop();
            }
        }
    }
    // m_added needs no clean-up here, as it is filled only during update() and emptied at its end.
    if (!m_stepping) std::erase_if(m_entries, [](const Entry& e) { return e.dead; });
}

// Counts actions still waiting in m_added, so a new one shows up as soon as add() returns, and a
// removed one no longer counts even if its entry remains.
size_t ActionManager::countFor(const Node* target) const {
    size_t n = 0;
    for (auto* list : {&m_entries, &m_added})
        for (const auto& e : *list)
            if (e.target == target && !e.dead) ++n;
    return n;
}

void ActionManager::update(float dt) {
    m_stepping = true;
    const size_t n = m_entries.size();
    for (size_t i = 0; i < n; ++i) {
        // Actions of a node that is not running get no time, so they resume where they paused.
        if (m_entries[i].dead || !m_entries[i].target->isRunning()) continue;
        Action* a = m_entries[i].action.get();
        a->step(dt);
        // The step may have removed this very action, in which case it was stopped then and must
        // not be stopped again.
        if (!m_entries[i].dead && a->isDone() && !a->isForever()) {
            m_entries[i].dead = true;
            a->stop();
        }
    }
    m_stepping = false;
    std::erase_if(m_entries, [](const Entry& e) { return e.dead; });
    // Actions added during the loop join here and get their first step in the next update(),
    // unless they were removed in the meantime.
    for (auto& e : m_added)
        if (!e.dead) m_entries.push_back(std::move(e));
    m_added.clear();
}

}  // namespace eng
