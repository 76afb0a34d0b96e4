// Replay scripts: one command a line, checked as a whole before anything runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace desktop {

// What a script may hold. A line is at most kMaxLineBytes long (its end of line not counted); a
// duration is at most a day; a coordinate lies within kMaxCoordinate of the origin: far enough for
// the main screen's story button, which stands at x = 9660000 times the layout's scale, and far
// inside float range, where drawing and hit tests still work.
inline constexpr size_t kMaxLineBytes = 64 * 1024;
inline constexpr double kMaxSeconds = 24 * 60 * 60;
inline constexpr double kMaxCoordinate = 1e8;
// Messages quote at most this many bytes of a line or a word.
inline constexpr size_t kQuoteBytes = 80;

// One script command. Coordinates are window coordinates (design points, origin bottom left).
struct ScriptCommand {
    enum class Op {
        Wait,
        Tap,
        Down,
        Move,
        Up,
        Drag,
        Path,
        Back,
        Background,
        Foreground,
        SetKey,
        Shot,
        ExpectScene,
        ExpectKey,
        ExpectHostCalls
    };
    Op op = Op::Wait;
    // Seconds for wait, drag and path.
    double seconds = 0;
    // Points in order: one for tap/down/move/up, two for drag, two or more for path.
    std::vector<double> xs, ys;
    // Number of moves of a drag.
    int moves = 20;
    // Settings key, shot name, scene class or host method.
    std::string word;
    // Value for set-key, expect-key and expect-host-calls.
    int value = 0;
    // Where it came from, for messages: the line number and the line's first kQuoteBytes bytes.
    long long line = 0;
    std::string text;
};

// Why a script was refused: the first malformed line.
struct ScriptError {
    long long line = 0;
    // The line's first kQuoteBytes bytes, with "..." when it is longer.
    std::string text;
    std::string reason;
    // "line N: TEXT: REASON".
    std::string message() const;
};

// Parses a whole script. False with the first malformed line in `error`; `out` is then unspecified.
bool parseScript(const std::string& source, std::vector<ScriptCommand>& out, ScriptError& error);
// Reads and parses the script file at `path`. False with one line in `error` ("cannot read the
// script PATH: ..." or "PATH line N: TEXT: REASON").
bool readScript(const std::string& path, std::vector<ScriptCommand>& out, std::string& error);

// The first kQuoteBytes bytes of `text`, cut at a character boundary, with "..." when it is longer.
std::string quoteStart(const std::string& text);

// One step of a command as it plays: what happens, when, and at which point.
struct ScriptEvent {
    enum class Kind {
        Down,
        Move,
        Up,
        KeyDown,
        KeyUp,
        Background,
        Foreground,
        SetKey,
        Shot,
        ExpectScene,
        ExpectKey,
        ExpectHostCalls
    };
    Kind kind = Kind::Down;
    // Seconds after the command began; the event waits for it.
    double time = 0;
    // The event also waits for at least one frame after the event before it.
    bool afterFrame = false;
    double x = 0, y = 0;
};

// A command spread over time: its events in order and how long it lasts at least.
struct Timeline {
    std::vector<ScriptEvent> events;
    double duration = 0;
};

// How a command plays: taps and key presses span two frames, drags and paths spread their moves
// evenly over their seconds, a wait only lasts.
Timeline timelineOf(const ScriptCommand& command);

// Parses a finite decimal number ("12", "-3.5", ".25"); no exponents, no inf or nan.
bool parseDecimal(const std::string& token, double& out);

}  // namespace desktop
