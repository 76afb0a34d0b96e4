// Timed actions run on nodes: movement, scale, rotation, jumps, fades, visibility, delays,
// call-backs, frame animations, easing and the combinators (sequence, spawn, repeat).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Base.h"
#include "engine/Ref.h"

namespace eng {

class Node;

// Something a node does over time. An action is started on one target and then stepped.
class Action : public Ref {
public:
    // Length in seconds (0 for instant actions, a huge value for repeat-forever).
    float getDuration() const { return m_duration; }
    bool isDone() const;
    Node* getTarget() const { return m_target; }

    // Binds the action to `target` and resets its clock.
    virtual void startWithTarget(Node* target);
    // Advances by dt seconds.
    virtual void step(float dt);
    // Applies the state at fraction t of the duration (0..1).
    virtual void update(float t) {}
    virtual void stop() { m_target = nullptr; }
    virtual bool isForever() const { return false; }
    float elapsed() const { return m_elapsed; }

protected:
    explicit Action(float duration) : m_duration(duration) {}
    Node* m_target = nullptr;
    float m_duration = 0;
    float m_elapsed = 0;
    bool m_firstTick = true;
};

// Moves the node to a point / by an offset. Moves by an offset add up: two that overlap on one
// node both take effect, so a reverse move started halfway still brings the node back home.
class MoveTo : public Action {
public:
    static MoveTo* create(float duration, Vec2 to);
    void startWithTarget(Node* t) override;
    void update(float t) override;
protected:
    MoveTo(float d) : Action(d) {}
    Vec2 m_start, m_delta, m_to;
    bool m_relative = false;
};
class MoveBy : public MoveTo {
public:
    static MoveBy* create(float duration, Vec2 by);
    void startWithTarget(Node* t) override;
    void update(float t) override;
protected:
    MoveBy(float d) : MoveTo(d) {}
    Vec2 m_applied;
};

// Scales the node to absolute per-axis scales / by factors.
class ScaleTo : public Action {
public:
    static ScaleTo* create(float duration, float s);
    static ScaleTo* create(float duration, float sx, float sy);
    void startWithTarget(Node* t) override;
    void update(float t) override;
protected:
    ScaleTo(float d) : Action(d) {}
    float m_endX = 1, m_endY = 1, m_startX = 1, m_startY = 1, m_dX = 0, m_dY = 0;
    bool m_relative = false;
};
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy);
    void startWithTarget(Node* t) override;
protected:
    ScaleBy(float d) : ScaleTo(d) {}
};

// Rotates to an angle the short way round / by an angle (degrees, clockwise positive).
class RotateTo : public Action {
public:
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) override;
protected:
    RotateTo(float d) : Action(d) {}
    float m_to = 0, m_start = 0, m_delta = 0;
};
class RotateBy : public RotateTo {
public:
    static RotateBy* create(float duration, float degrees);
    void startWithTarget(Node* t) override;
protected:
    RotateBy(float d) : RotateTo(d) {}
    float m_by = 0;
};

// Jumps `jumps` times with height `height` while moving by `by` (or to `to`).
class JumpBy : public Action {
public:
    static JumpBy* create(float duration, Vec2 by, float height, int jumps);
    void startWithTarget(Node* t) override;
    void update(float t) override;
protected:
    JumpBy(float d) : Action(d) {}
    Vec2 m_start, m_delta;
    float m_height = 0;
    int m_jumps = 1;
};
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, Vec2 to, float height, int jumps);
    void startWithTarget(Node* t) override;
protected:
    JumpTo(float d) : JumpBy(d) {}
    Vec2 m_to;
};

// Fades the node's opacity to a value; FadeIn goes to 255, FadeOut to 0.
class FadeTo : public Action {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* t) override;
    void update(float t) override;
protected:
    FadeTo(float d) : Action(d) {}
    uint8_t m_to = 255, m_from = 255;
};
struct FadeIn { static FadeTo* create(float duration) { return FadeTo::create(duration, 255); } };
struct FadeOut { static FadeTo* create(float duration) { return FadeTo::create(duration, 0); } };

// Instant actions.
class InstantAction : public Action {
public:
    void step(float dt) override;
protected:
    InstantAction() : Action(0) {}
    bool m_done = false;
};
class Show : public InstantAction {
public:
    static Show* create();
    void update(float t) override;
};
class Hide : public InstantAction {
public:
    static Hide* create();
    void update(float t) override;
};
// Puts the node at a point at once.
class Place : public InstantAction {
public:
    static Place* create(Vec2 to);
    void update(float t) override;
private:
    Vec2 m_to;
};
// Runs a function once.
class CallFunc : public InstantAction {
public:
    static CallFunc* create(std::function<void()> fn);
    void update(float t) override;
private:
    std::function<void()> m_fn;
};

// Waits.
class DelayTime : public Action {
public:
    static DelayTime* create(float duration);
protected:
    DelayTime(float d) : Action(d) {}
};

// A list of picture names shown one after another on a sprite.
class Animation : public Ref {
public:
    static Animation* create(std::vector<std::string> frames, float delayPerFrame);
    const std::vector<std::string>& frames() const { return m_frames; }
    float delayPerFrame() const { return m_delay; }
    float duration() const { return m_delay * static_cast<float>(m_frames.size()); }
private:
    std::vector<std::string> m_frames;
    std::vector<int> m_ids;
    float m_delay = 0;
    friend class Animate;
};
// Plays an animation once on a sprite; the last picture stays.
class Animate : public Action {
public:
    static Animate* create(Animation* animation);
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    Animate(float d) : Action(d) {}
    RefPtr<Animation> m_animation;
    int m_shown = -1;
};

// Runs actions one after another; time splits exactly, so durations add up.
class Sequence : public Action {
public:
    static Sequence* create(std::initializer_list<Action*> actions);
    static Sequence* create(const std::vector<Action*>& actions);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
private:
    Sequence(float d) : Action(d) {}
    std::vector<RefPtr<Action>> m_actions;
    std::vector<float> m_ends;  // cumulative end time of each action
    size_t m_current = 0;
    bool m_started = false;
};

// Runs actions side by side; lasts as long as the longest.
class Spawn : public Action {
public:
    static Spawn* create(std::initializer_list<Action*> actions);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
private:
    Spawn(float d) : Action(d) {}
    std::vector<RefPtr<Action>> m_actions;
    std::vector<bool> m_finished;
};

// Repeats an action a number of times.
class Repeat : public Action {
public:
    static Repeat* create(Action* inner, unsigned times);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
private:
    Repeat(float d) : Action(d) {}
    RefPtr<Action> m_inner;
    unsigned m_times = 1, m_done = 0;
};

// Repeats an action until stopped.
class RepeatForever : public Action {
public:
    static RepeatForever* create(Action* inner);
    void startWithTarget(Node* t) override;
    void step(float dt) override;
    void stop() override;
    bool isForever() const override { return true; }
private:
    RepeatForever() : Action(0) {}
    RefPtr<Action> m_inner;
};

// Eases an action with the back-out curve: overshoots slightly and settles.
class EaseBackOut : public Action {
public:
    static EaseBackOut* create(Action* inner);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    // The curve: u^2 * ((s + 1) * u + s) + 1 with u = t - 1, s = 1.70158.
    static float curve(float t);
private:
    EaseBackOut(float d) : Action(d) {}
    RefPtr<Action> m_inner;
};

// Steps the actions of every running node; owned by the director.
class ActionManager {
public:
    void add(Action* action, Node* target);
    void removeAllFrom(Node* target);
    void remove(Action* action);
    size_t countFor(const Node* target) const;
    // Advances every action whose target is running.
    void update(float dt);
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        Node* target;
        RefPtr<Action> action;
        bool dead;
    };
    std::vector<Entry> m_entries;
    std::vector<Entry> m_added;  // added while stepping
    bool m_stepping = false;
};

}  // namespace eng
