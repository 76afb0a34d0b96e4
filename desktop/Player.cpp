/*
 * Turns each script command into timed events and fires them between frames, so that a script
 * drives the running game as a finger or the host would. beforeFrame() builds the current
 * command's timeline, fires what is due and marks the command as finishing; afterFrame() adds the
 * frame's time and only then moves on to the next command. The two must therefore alternate, one
 * pair a frame. The first failure is stored as text and ends the run for good.
 */
#include "desktop/Player.h"

#include "engine/Director.h"
#include "engine/Node.h"

namespace desktop {

namespace {
// Frames of 1/60 s add up to a little less or more than the seconds a script names.
constexpr double kTimeSlack = 1e-6;
// A script plays with one finger.
constexpr int kScriptPointer = 0;
}  // namespace

std::string screenClass(const eng::Director& director) {
    eng::Scene* scene = director.getTargetScene();
    if (!scene || scene->getChildren().empty()) return {};
    return scene->getChildren().front()->className();
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptCommand> commands, eng::Director& director, PlayerHooks hooks)
    : m_commands(std::move(commands)), m_director(director), m_hooks(std::move(hooks)) {}

bool ScriptPlayer::fail(const ScriptCommand& c, const std::string& why) {
    m_failure = "script line " + std::to_string(c.line) + ": " + c.text + ": " + why;
    return false;
}

bool ScriptPlayer::fire(const ScriptCommand& c, const ScriptEvent& e) {
    using K = ScriptEvent::Kind;
    // Script points are design coordinates, while the touch queue takes frame coordinates. Without
    // a view the point goes through unconverted.
    auto pixel = [&] {
        eng::View* view = m_director.getView();
        eng::Vec2 p(static_cast<float>(e.x), static_cast<float>(e.y));
        return view ? view->designToFrame(p) : p;
    };
    switch (e.kind) {
        case K::Down:
            m_director.queueTouchDown(pixel(), kScriptPointer);
            return true;
        case K::Move:
            m_director.queueTouchMove(pixel(), kScriptPointer);
            return true;
        case K::Up:
            m_director.queueTouchUp(pixel(), kScriptPointer);
            return true;
        case K::KeyDown:
            m_director.queueKey(eng::KeyCode::Back, true);
            return true;
        case K::KeyUp:
            m_director.queueKey(eng::KeyCode::Back, false);
            return true;
        case K::Background:
            if (m_hooks.background) m_hooks.background();
            return true;
        case K::Foreground:
            if (m_hooks.foreground) m_hooks.foreground();
            return true;
        case K::SetKey:
            m_director.settings().setInt(c.word, c.value);
            // Flushing at once makes a store that cannot be written fail on this script line.
            if (!m_director.settings().flush()) return fail(c, "the settings store could not be written");
            return true;
        case K::Shot:
            if (m_hooks.shot && !m_hooks.shot(c.word)) return fail(c, "the screenshot could not be saved");
            return true;
        case K::ExpectScene: {
            std::string now = screenClass(m_director);
            if (now == c.word) return true;
            return fail(c,
                        "the screen is " + (now.empty() ? std::string("(none)") : now) + ", not " + c.word);
        }
        case K::ExpectHostCalls: {
            // A missing hook counts as zero calls, so expecting 0 still holds without one.
            int n = m_hooks.hostCalls ? m_hooks.hostCalls(c.word) : 0;
            if (n == c.value) return true;
            return fail(c, c.word + " was called " + std::to_string(n) + " times, not " + std::to_string(c.value));
        }
        case K::ExpectKey: {
            int v = m_director.settings().getInt(c.word);
            if (v == c.value) return true;
            return fail(c, c.word + " is " + std::to_string(v) + ", not " + std::to_string(c.value));
        }
    }
    return true;
}

ScriptPlayer::Status ScriptPlayer::beforeFrame() {
    if (!m_failure.empty()) return Status::Failed;
    if (m_index >= m_commands.size()) return Status::Finished;
    const ScriptCommand& c = m_commands[m_index];
    if (!m_started) {
        m_timeline = timelineOf(c);
        m_started = true;
        m_finishing = false;
        m_next = 0;
        m_elapsed = 0;
        // Starts at one so that a first event is not held back as if another had just fired.
        m_framesSinceEvent = 1;
    }
    while (m_next < m_timeline.events.size()) {
        const ScriptEvent& e = m_timeline.events[m_next];
        // For a tap, Down fires in one call and sets the frame count to 0, so Up, marked
        // afterFrame, waits for the next call. A drag of 100 moves in 0.5 s at 60 Hz thus needs
        // about 100 frames and outlasts its seconds.
        if (e.time > m_elapsed + kTimeSlack || (e.afterFrame && m_framesSinceEvent < 1)) break;
        if (!fire(c, e)) return Status::Failed;
        m_framesSinceEvent = 0;
        ++m_next;
    }
    // The frame about to run is the one that passes after the command.
    if (m_next == m_timeline.events.size() && m_elapsed + kTimeSlack >= m_timeline.duration)
        m_finishing = true;
    return Status::Running;
}

void ScriptPlayer::afterFrame(double dt) {
    m_elapsed += dt;
    ++m_framesSinceEvent;
    // A wait of 0.5 s at 60 Hz reaches its duration before frame 31 and ends after it; a command
    // without a duration still takes one whole frame.
    if (m_finishing) {
        ++m_index;
        m_started = false;
    }
}

}  // namespace desktop
