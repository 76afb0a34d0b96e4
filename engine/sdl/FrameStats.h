// Frame-time figures for measuring: frames per second, the median and tail of frame times, the
// longest frame and the scene it was in, what the renderer drew and the memory in use. The host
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
    };
    // Figures over a stretch of frames.
    struct Summary {
        size_t frames = 0;
        double seconds = 0;     // wall time the frames took, from the first begin to the last end
        double fps = 0;
        double medianMs = 0, p95Ms = 0, p99Ms = 0, longestMs = 0;
        std::string longestScene;
        Counters last;          // of the last frame
        size_t residentBytes = 0, peakResidentBytes = 0;
    };

    FrameStats();

    // A frame starts and ends; times in seconds from any fixed point (the host's clock). `scene`
    // names what was running.
    void frameBegin(double now);
    void frameEnd(double now, std::string_view scene, const Counters& counters);
    // True once a second has passed since the last report (or the start).
    bool reportDue(double now) const;
    // The figures since the last report, and starts the next second.
    const Summary& takeSecond(double now);
    // The figures over every frame so far (percentiles to within about 1%).
    const Summary& whole();
    // One line of the figures, for the log or a corner of the window.
    static void format(const Summary& s, std::string_view label, std::string& out);

    // Resident memory of this process now and at its peak, in bytes (0 where not known).
    static size_t residentBytes();
    static size_t peakResidentBytes();

private:
    static void percentiles(std::vector<float>& ms, Summary& out);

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
    double m_runStart = -1, m_runEnd = 0;
    float m_longest = -1;
    std::string m_longestScene;
    Counters m_last;
    Summary m_whole;
};

// The frame figures of a running game: brackets each frame on the host's clock, prints a line once a
// second and one for the whole run at the end (when asked to), and keeps the figures in a corner of
// the window while that is switched on.
class FrameReport {
public:
    explicit FrameReport(bool print) : m_print(print) {}
    void frameBegin();
    // After the frame was drawn and shown: the renderer's counters and the running scene count.
    void frameEnd(const Director& director, Renderer& renderer);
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
};

}  // namespace eng::sdl
