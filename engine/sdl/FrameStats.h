// Frame-time figures for measuring: frames per second, the median and tail of frame times, the
// longest frame and the scene it was in, the worst frame of a scene change against the frames
// outside them, what the renderer drew and the memory in use. The host
// brackets each frame and reads a report once a second and at the end; nothing here allocates
// once its buffers have grown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Director;
}

namespace eng::sdl {

class Renderer;

class FrameStats {
public:
    // What the renderer did in one frame, and what it holds.
    struct Counters {
        size_t drawCalls = 0;
        size_t quads = 0;
        size_t textureBytes = 0;
        // Not drawn: a window frame held while its pictures decode (the last whole one stays up).
        bool held = false;
    };
    // Where a frame stands to scene changes: a change runs from the frame that asks for it (or
    // starts it) to the first frame drawn after its transition has ended.
    enum class Change { None, Starts, Continues };
    // One scene change: its frames and the worst of them.
    struct SceneChange {
        std::string scene;  // the scene it entered
        size_t frames = 0;
        double worstMs = 0;
        // The frames of the screens around it: up to kAround frames outside scene changes just
        // before it started and as many just after it ended.
        std::vector<float> around;
        size_t after = 0;
        double aroundMedianMs() const;
        double aroundRatio() const;  // worstMs against that median; 0 while it has none
    };
    static constexpr size_t kAround = 120;
    // Figures over a stretch of frames.
    struct Summary {
        size_t frames = 0;
        size_t heldFrames = 0;  // of them, held for pictures still decoding
        double seconds = 0;     // wall time the frames took, from the first begin to the last end
        double fps = 0;
        double medianMs = 0, p95Ms = 0, p99Ms = 0, longestMs = 0;
        std::string longestScene;
        Counters last;          // of the last frame
        size_t residentBytes = 0, peakResidentBytes = 0;
        // Scene changes since the start of the run, their worst frame and the scene it entered,
        // and that frame against the median of every frame so far outside scene changes.
        size_t sceneChanges = 0;
        double worstChangeMs = 0;
        std::string worstChangeScene;
        double outsideMedianMs = 0;
        double worstChangeRatio = 0;  // 0 while no frame outside a change is known
        size_t changesOverTwice = 0;  // changes with a frame over twice that median
        // Each change against the median frame of the screens around it (SceneChange::around).
        double worstAroundRatio = 0;
        std::string worstAroundScene;
        size_t changesOverTwiceAround = 0;
    };

    FrameStats();

    // A frame starts and ends; times in seconds from any fixed point (the host's clock). `scene`
    // names what was running.
    void frameBegin(double now);
    // `change`: whether the frame is part of a scene change.
    void frameEnd(double now, std::string_view scene, const Counters& counters, Change change = Change::None);
    // True once a second has passed since the last report (or the start).
    bool reportDue(double now) const;
    // The figures since the last report, and starts the next second.
    const Summary& takeSecond(double now);
    // The figures over every frame so far (percentiles to within about 1%).
    const Summary& whole();
    // Every scene change so far, in order.
    const std::vector<SceneChange>& sceneChanges() const { return m_changes; }
    // One line of the figures, for the log or a corner of the window.
    static void format(const Summary& s, std::string_view label, std::string& out);
    // One line of the scene-change figures of the whole run.
    static void formatChanges(const Summary& s, std::string_view label, std::string& out);

    // Resident memory of this process now and at its peak, in bytes (0 where not known).
    static size_t residentBytes();
    static size_t peakResidentBytes();

private:
    static void percentiles(std::vector<float>& ms, Summary& out);
    // The scene-change figures into `out`.
    void changes(Summary& out) const;

    double m_begin = 0;
    bool m_inFrame = false;
    // This second.
    std::vector<float> m_window;  // frame times in ms
    double m_windowStart = -1, m_windowEnd = 0;
    Summary m_second;
    std::string m_windowLongestScene;
    float m_windowLongest = -1;
    // The whole run: a histogram with bins about 1% wide.
    std::vector<uint32_t> m_bins;
    size_t m_frames = 0;
    size_t m_windowHeld = 0, m_held = 0;
    double m_runStart = -1, m_runEnd = 0;
    float m_longest = -1;
    std::string m_longestScene;
    Counters m_last;
    Summary m_whole;
    // Scene changes, and the frames outside them as a histogram like the one above.
    std::vector<uint32_t> m_outsideBins;
    size_t m_outsideFrames = 0;
    std::vector<SceneChange> m_changes;
    size_t m_worstChange = SIZE_MAX;  // index into m_changes
    // The last kAround frames outside scene changes, oldest first from m_recentNext once full.
    std::vector<float> m_recent;
    size_t m_recentNext = 0;
};

// The frame figures of a running game: brackets each frame on the host's clock, prints a line once a
// second and one for the whole run at the end (when asked to), and keeps the figures in a corner of
// the window while that is switched on.
class FrameReport {
public:
    explicit FrameReport(bool print) : m_print(print) {}
    void frameBegin();
    // After the frame was drawn and shown (`drawn`: whether a frame was put on show at all): the
    // renderer's counters and the running scene count.
    void frameEnd(const Director& director, Renderer& renderer, bool drawn = true);
    // Shows or hides the figures in the window's corner.
    void toggleCorner(Renderer& renderer);
    // Prints the whole run's figures.
    void finish();
    const FrameStats& stats() const { return m_stats; }

private:
    const std::string& sceneName(const Director& director);

    FrameStats m_stats;
    bool m_print;
    bool m_corner = false;
    std::string m_line;
    uint64_t m_scene = 0;  // the node id the name below is of
    std::string m_sceneName;
    const void* m_lastRunning = nullptr;  // the running scene at the last frame's end
    bool m_changing = false;              // a scene change has started and not yet ended
};

}  // namespace eng::sdl
