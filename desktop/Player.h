// Plays a parsed script against a running game, one frame at a time, in simulated or real time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desktop/Script.h"

namespace eng {
class Director;
}

namespace desktop {

// What the player asks of the host besides the director.
struct PlayerHooks {
    // Saves the current frame as NAME.png in the shots folder; false when it could not.
    std::function<bool(const std::string& name)> shot;
    // The host's lifecycle calls.
    std::function<void()> background, foreground;
    // How many times the game has called the host method so far.
    std::function<int(const std::string& method)> hostCalls;
};

// Runs commands in order. Call beforeFrame(), then run and draw the frame, then afterFrame(dt).
class ScriptPlayer {
public:
    // Where a run stands. Failed means an expectation did not hold (exit status 3).
    enum class Status { Running, Finished, Failed };

    ScriptPlayer(std::vector<ScriptCommand> commands, eng::Director& director, PlayerHooks hooks);
    // Queues the input and does the actions that are due before the next frame.
    Status beforeFrame();
    // Tells the player that a frame of dt seconds has passed.
    void afterFrame(double dt);
    // Why the run failed, naming the script line.
    const std::string& failure() const { return m_failure; }

private:
    bool fire(const ScriptCommand& c, const ScriptEvent& e);
    bool fail(const ScriptCommand& c, const std::string& why);

    std::vector<ScriptCommand> m_commands;
    eng::Director& m_director;
    PlayerHooks m_hooks;
    size_t m_index = 0;
    bool m_started = false, m_finishing = false;
    Timeline m_timeline;
    size_t m_next = 0;
    double m_elapsed = 0;
    int m_framesSinceEvent = 0;
    std::string m_failure;
};

// The class name of the screen that runs or is about to (the first child of the target scene),
// or empty when there is none.
std::string screenClass(const eng::Director& director);

}  // namespace desktop
