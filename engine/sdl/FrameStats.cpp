/*
 * Measures frame times and turns them into text reports. FrameReport brackets a frame with
 * frameBegin() and frameEnd() on SDL's clock, decides whether it belongs to a scene change and
 * hands it to FrameStats. There the time goes into a window of exact values that takeSecond() sums
 * up and empties, into a histogram for the whole run, and into either the record of the current
 * scene change or the figures for frames outside changes. Once a window has lasted a second,
 * FrameReport formats it for standard output and the corner text; finish() prints the figures for
 * the whole run.
 */
#include "engine/sdl/FrameStats.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/Director.h"
#include "engine/sdl/Renderer.h"

namespace eng::sdl {

namespace {

// The whole run's histogram: bin k holds frame times from kBinBase * kBinGrowth^k ms on.
constexpr double kBinBase = 0.001, kBinGrowth = 1.01;
constexpr size_t kBins = 2000;  // up to about 400 s

// Bin widths grow by 1% each, so one table serves short and long frames with the same relative
// precision: 16.7 ms falls in bin 977. The negated test also sends zero, negative values and NaN
// to bin 0, and times beyond the table land in the last bin.
size_t binOf(double ms) {
    if (!(ms > kBinBase)) return 0;
    double k = std::log(ms / kBinBase) / std::log(kBinGrowth);
    return std::min(kBins - 1, static_cast<size_t>(k));
}

// The geometric middle of the bin, within about 0.5% of the times it holds: bin 977 reads back as
// about 16.75 ms.
double binValue(size_t k) {
    return kBinBase * std::pow(kBinGrowth, static_cast<double>(k) + 0.5);
}

// The nearest-rank percentile p of `frames` frames in a histogram.
double binRank(const std::vector<uint32_t>& bins, size_t frames, double p) {
    if (frames == 0) return 0.0;
    // For 101 frames and p = 0.5 this is the 51st shortest frame. The minimum of 1 keeps a tiny p
    // from matching an empty first bin.
    const size_t want = std::max<size_t>(static_cast<size_t>(std::ceil(p * static_cast<double>(frames))), 1);
    size_t seen = 0;
    for (size_t k = 0; k < bins.size(); ++k) {
        seen += bins[k];
        if (seen >= want) return binValue(k);
    }
    return binValue(bins.size() - 1);
}

// The first number after `key` in a small /proc file, without allocating.
long procNumber(const char* path, const char* key) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return -1;
    // Terminated so that strstr() and strtol() stop within what was read.
    buf[n] = '\0';
    const char* at = key[0] ? std::strstr(buf, key) : buf;
    if (!at) return -1;
    at += std::strlen(key);
    // strtol() skips the blanks after the key and stops at whatever follows the digits, such as a
    // unit.
    return std::strtol(at, nullptr, 10);
}

// Nearest-rank percentile of sorted values.
float rank(const std::vector<float>& sorted, double p) {
    if (sorted.empty()) return 0;
    // Rank n sits at index n - 1: for four values and p = 0.5 the rank is 2, so the second
    // smallest is returned.
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size() - 1, i > 0 ? i - 1 : 0)];
}

}  // namespace

// Space is reserved up front so that recording a frame seldom has to allocate. m_recent never
// outgrows its reservation: once it holds kAround values, frameEnd() overwrites them in place.
FrameStats::FrameStats() : m_bins(kBins, 0), m_outsideBins(kBins, 0) {
    m_window.reserve(4096);
    m_changes.reserve(64);
    m_recent.reserve(kAround);
}

double FrameStats::SceneChange::aroundMedianMs() const {
    if (around.empty()) return 0;
    // Small and kept in arrival order: a sorted copy on the stack.
    float sorted[2 * kAround];
    // frameEnd() stores at most kAround frames from before a change and kAround from after it,
    // which is what the stack array holds; the minimum enforces that bound here.
    const size_t n = std::min(around.size(), 2 * kAround);
    std::copy(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(n), sorted);
    std::sort(sorted, sorted + n);
    // For an even count this is the lower of the two middle values: index 1 of 4.
    return sorted[(n - 1) / 2];
}

// How many times longer the worst frame of the change was than the median frame near it; 0 when
// there are no neighbours to compare with.
double FrameStats::SceneChange::aroundRatio() const {
    const double median = aroundMedianMs();
    return median > 0 ? worstMs / median : 0;
}

void FrameStats::frameBegin(double now) {
    m_begin = now;
    m_inFrame = true;
    // A negative start means no frame has begun yet. Later windows get their start from
    // takeSecond().
    if (m_windowStart < 0) m_windowStart = now;
    if (m_runStart < 0) m_runStart = now;
}

void FrameStats::frameEnd(double now, std::string_view scene, const Counters& counters, Change change) {
    // An end without a begin is ignored, so a frame cannot be counted twice.
    if (!m_inFrame) return;
    m_inFrame = false;
    const float ms = static_cast<float>((now - m_begin) * 1000.0);
    m_window.push_back(ms);
    m_windowEnd = m_runEnd = now;
    if (ms > m_windowLongest) {
        m_windowLongest = ms;
        m_windowLongestScene.assign(scene);
    }
    if (ms > m_longest) {
        m_longest = ms;
        m_longestScene.assign(scene);
    }
    ++m_bins[binOf(ms)];
    ++m_frames;
    m_windowHeld += counters.held;
    m_held += counters.held;
    m_last = counters;
    // A frame outside changes feeds three things: the baseline histogram, the ring of recent
    // frames and the tail of the latest change.
    if (change == Change::None) {
        ++m_outsideBins[binOf(ms)];
        ++m_outsideFrames;
        if (m_recent.size() < kAround) {
            m_recent.push_back(ms);
        } else {
            // Once the ring is full, m_recentNext is the slot of its oldest value, which is the
            // one replaced.
            m_recent[m_recentNext] = ms;
            m_recentNext = (m_recentNext + 1) % kAround;
        }
        // Just the latest change collects following frames, so one that is soon followed by
        // another ends up with fewer than kAround of them.
        if (!m_changes.empty() && m_changes.back().after < kAround) {
            m_changes.back().around.push_back(ms);
            ++m_changes.back().after;
        }
        return;
    }
    // Continues with no record yet also opens one, so back() below is valid.
    if (change == Change::Starts || m_changes.empty()) {
        SceneChange& c = m_changes.emplace_back();
        c.around.reserve(2 * kAround);
        // Unrolls the ring from oldest to newest. Before the ring is full m_recentNext is still at
        // the front, and with an empty ring the loop does not run, so the modulus is never zero.
        for (size_t k = 0; k < m_recent.size(); ++k) c.around.push_back(m_recent[(m_recentNext + k) % m_recent.size()]);
    }
    SceneChange& c = m_changes.back();
    // Named by the scene of its last frame: the one it entered.
    if (c.scene != scene) c.scene.assign(scene);
    ++c.frames;
    c.worstMs = std::max(c.worstMs, static_cast<double>(ms));
    const size_t i = m_changes.size() - 1;
    // An index out of range stands for no worst change yet. An index, unlike a pointer, stays good
    // when m_changes grows, and on a tie the earlier change is kept.
    if (m_worstChange >= m_changes.size() || c.worstMs > m_changes[m_worstChange].worstMs) m_worstChange = i;
}

// Fills in the scene-change part of a summary. Both takeSecond() and whole() call it, and
// m_changes is not emptied between windows, so these figures cover the run so far even in a
// one-second summary.
void FrameStats::changes(Summary& out) const {
    out.sceneChanges = m_changes.size();
    const bool any = m_worstChange < m_changes.size();
    out.worstChangeMs = any ? m_changes[m_worstChange].worstMs : 0;
    out.worstChangeScene.assign(any ? m_changes[m_worstChange].scene : std::string());
    out.outsideMedianMs = binRank(m_outsideBins, m_outsideFrames, 0.5);
    out.worstChangeRatio = out.outsideMedianMs > 0 ? out.worstChangeMs / out.outsideMedianMs : 0;
    out.changesOverTwice = 0;
    out.worstAroundRatio = 0;
    out.changesOverTwiceAround = 0;
    size_t worstAround = SIZE_MAX;
    for (size_t i = 0; i < m_changes.size(); ++i) {
        const SceneChange& c = m_changes[i];
        // With a median of 16.7 ms outside changes, a change whose worst frame took 40 ms counts,
        // since the bar is 33.4 ms.
        if (out.outsideMedianMs > 0 && c.worstMs > 2 * out.outsideMedianMs) ++out.changesOverTwice;
        const double ratio = c.aroundRatio();
        // The same test against the frames near the change, so a change between two slow screens
        // is not blamed for their usual pace.
        if (ratio > 2) ++out.changesOverTwiceAround;
        if (ratio > out.worstAroundRatio) {
            out.worstAroundRatio = ratio;
            worstAround = i;
        }
    }
    out.worstAroundScene.assign(worstAround < m_changes.size() ? m_changes[worstAround].scene : std::string());
}

bool FrameStats::reportDue(double now) const {
    return m_windowStart >= 0 && now - m_windowStart >= 1.0;
}

// Sorts the caller's vector in place. takeSecond() can allow that because it empties the window
// afterwards.
void FrameStats::percentiles(std::vector<float>& ms, Summary& out) {
    std::sort(ms.begin(), ms.end());
    out.medianMs = rank(ms, 0.5);
    out.p95Ms = rank(ms, 0.95);
    out.p99Ms = rank(ms, 0.99);
}

// Sums up the current window and starts the next one at `now`. The returned reference is to
// m_second, which the next call overwrites.
const FrameStats::Summary& FrameStats::takeSecond(double now) {
    Summary& s = m_second;
    s.frames = m_window.size();
    s.heldFrames = m_windowHeld;
    s.seconds = m_windowStart >= 0 ? now - m_windowStart : 0;
    // Divides by the time that really passed, not by a nominal second: 63 frames in 1.05 s are 60
    // fps.
    s.fps = s.seconds > 0 ? static_cast<double>(s.frames) / s.seconds : 0;
    percentiles(m_window, s);
    // The longest time is reset to -1 so that any frame exceeds it; a window without frames
    // reports 0 instead.
    s.longestMs = std::max(0.0f, m_windowLongest);
    s.longestScene.assign(m_windowLongestScene);
    s.last = m_last;
    s.residentBytes = residentBytes();
    s.peakResidentBytes = peakResidentBytes();
    changes(s);
    m_window.clear();
    m_windowHeld = 0;
    m_windowLongest = -1;
    m_windowStart = now;
    return s;
}

// Single frame times are not kept for the whole run, so the percentiles are read from the
// histogram and are approximate, while the longest frame is exact. Nothing is reset.
const FrameStats::Summary& FrameStats::whole() {
    Summary& s = m_whole;
    s.frames = m_frames;
    s.heldFrames = m_held;
    s.seconds = m_runStart >= 0 ? m_runEnd - m_runStart : 0;
    s.fps = s.seconds > 0 ? static_cast<double>(m_frames) / s.seconds : 0;
    s.medianMs = binRank(m_bins, m_frames, 0.5);
    s.p95Ms = binRank(m_bins, m_frames, 0.95);
    s.p99Ms = binRank(m_bins, m_frames, 0.99);
    s.longestMs = std::max(0.0f, m_longest);
    s.longestScene.assign(m_longestScene);
    s.last = m_last;
    s.residentBytes = residentBytes();
    s.peakResidentBytes = peakResidentBytes();
    changes(s);
    return s;
}

void FrameStats::format(const Summary& s, std::string_view label, std::string& out) {
    constexpr double kMiB = 1024.0 * 1024.0;
    char buf[512];
    int n = std::snprintf(buf, sizeof buf,
                          "%.*s: %.1f fps, frame %.2f ms median, %.2f p95, %.2f p99, longest %.2f ms (%s); "
                          "%zu draw calls, %zu quads, textures %.1f MiB, resident %.1f MiB (peak %.1f)",
                          static_cast<int>(label.size()), label.data(), s.fps, s.medianMs, s.p95Ms, s.p99Ms,
                          s.longestMs, s.longestScene.empty() ? "-" : s.longestScene.c_str(), s.last.drawCalls,
                          s.last.quads, static_cast<double>(s.last.textureBytes) / kMiB,
                          static_cast<double>(s.residentBytes) / kMiB,
                          static_cast<double>(s.peakResidentBytes) / kMiB);
    // snprintf() returns the length the full text would need, which can exceed the buffer, so it
    // is capped at what was written. A negative result, an error, leaves the text empty.
    out.assign(buf, n > 0 ? std::min(static_cast<size_t>(n), sizeof buf - 1) : 0);
    if (s.heldFrames > 0) {
        n = std::snprintf(buf, sizeof buf, "; %zu of the frames held for pictures", s.heldFrames);
        out.append(buf, n > 0 ? std::min(static_cast<size_t>(n), sizeof buf - 1) : 0);
    }
    if (s.sceneChanges == 0) return;
    n = std::snprintf(buf, sizeof buf, "; scene changes %zu, worst %.2f ms (%s, %.2fx median)", s.sceneChanges,
                      s.worstChangeMs, s.worstChangeScene.empty() ? "-" : s.worstChangeScene.c_str(),
                      s.worstChangeRatio);
    out.append(buf, n > 0 ? std::min(static_cast<size_t>(n), sizeof buf - 1) : 0);
}

// Compares the changes with two baselines: the median of the run's frames outside changes, and the
// median of the frames near each change.
void FrameStats::formatChanges(const Summary& s, std::string_view label, std::string& out) {
    char buf[512];
    int n = std::snprintf(buf, sizeof buf,
                          "%.*s: %zu, worst frame %.2f ms entering %s, %.2fx the %.2f ms median frame outside "
                          "scene changes; %zu with a frame over twice that; against the median frame of the "
                          "screens around each, the worst is %.2fx (entering %s), %zu over twice",
                          static_cast<int>(label.size()), label.data(), s.sceneChanges, s.worstChangeMs,
                          s.worstChangeScene.empty() ? "-" : s.worstChangeScene.c_str(), s.worstChangeRatio,
                          s.outsideMedianMs, s.changesOverTwice, s.worstAroundRatio,
                          s.worstAroundScene.empty() ? "-" : s.worstAroundScene.c_str(), s.changesOverTwiceAround);
    out.assign(buf, n > 0 ? std::min(static_cast<size_t>(n), sizeof buf - 1) : 0);
}

size_t FrameStats::residentBytes() {
    // /proc/self/statm: size, then resident, in pages.
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    char* end = nullptr;
    std::strtol(buf, &end, 10);
    // Parsing goes on where the first number ended. A second field of 1200 with 4096-byte pages
    // gives 4915200 bytes.
    long pages = std::strtol(end, nullptr, 10);
    long page = sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(page) : 0;
}

size_t FrameStats::peakResidentBytes() {
    // The kernel gives this figure in KiB, so 2048 becomes 2097152 bytes. The -1 for a failed read
    // becomes 0.
    long kib = procNumber("/proc/self/status", "VmHWM:");
    return kib > 0 ? static_cast<size_t>(kib) * 1024 : 0;
}

namespace {
double hostNow() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}
}  // namespace

void FrameReport::frameBegin() {
    m_stats.frameBegin(hostNow());
}

const std::string& FrameReport::sceneName(const Director& director) {
    // The screen is the scene's first child; its class name is worked out once per scene.
    const Scene* scene = director.getRunningScene();
    // A scene without children stands in for its own screen; with no scene at all the id is 0.
    const Node* screen = scene && !scene->getChildren().empty() ? scene->getChildren().front() : scene;
    const uint64_t id = screen ? screen->uniqueId() : 0;
    if (id != m_scene) {
        m_scene = id;
        m_sceneName = screen ? screen->className() : std::string("-");
    }
    return m_sceneName;
}

void FrameReport::frameEnd(const Director& director, Renderer& renderer, bool drawn) {
    const double now = hostNow();
    FrameStats::Counters c{renderer.drawCalls(), renderer.quadsDrawn(), renderer.textureBytes(), !drawn};
    // A change starts in the frame whose scene-change point switched scenes (with or without a
    // transition) and ends with the first frame drawn once no transition runs.
    const void* running = director.getRunningScene();
    // The first scene of the run follows a null pointer and does not count as a change.
    const bool starts = running != m_lastRunning && m_lastRunning != nullptr;
    m_lastRunning = running;
    FrameStats::Change change = FrameStats::Change::None;
    if (starts) {
        change = FrameStats::Change::Starts;
        m_changing = true;
    } else if (m_changing) {
        change = FrameStats::Change::Continues;
    }
    // Cleared after `change` was chosen, so the frame that ends a change still counts towards it.
    // A frame that was not drawn keeps the change open.
    if (m_changing && !director.isInTransition() && drawn) m_changing = false;
    m_stats.frameEnd(now, sceneName(director), c, change);
    if (!m_stats.reportDue(now)) return;
    // Formatted even when neither output is on, so toggleCorner() has a recent line to show at
    // once.
    FrameStats::format(m_stats.takeSecond(now), "stats", m_line);
    if (m_print) {
        std::printf("%s\n", m_line.c_str());
        std::fflush(stdout);
    }
    if (m_corner) renderer.setCornerText(m_line);
}

void FrameReport::toggleCorner(Renderer& renderer) {
    // Until the first window has been summed up m_line is empty and a placeholder is shown;
    // switching off passes an empty text.
    m_corner = !m_corner;
    renderer.setCornerText(m_corner ? (m_line.empty() ? std::string_view("stats: measuring...") : m_line)
                                    : std::string_view());
}

void FrameReport::finish() {
    if (!m_print) return;
    const FrameStats::Summary& whole = m_stats.whole();
    FrameStats::format(whole, "stats, whole run", m_line);
    std::printf("%s\n", m_line.c_str());
    FrameStats::formatChanges(whole, "stats, scene changes", m_line);
    std::printf("%s\n", m_line.c_str());
    // Lists the changes in the order they happened, numbered from 1, with each one's ratio to both
    // baselines.
    const auto& changes = m_stats.sceneChanges();
    for (size_t i = 0; i < changes.size(); ++i)
        std::printf("stats, scene change %zu: %s, %zu frames, worst %.2f ms (%.2fx; %.2fx the %.2f ms median of "
                    "the screens around it)\n",
                    i + 1, changes[i].scene.c_str(), changes[i].frames, changes[i].worstMs,
                    whole.outsideMedianMs > 0 ? changes[i].worstMs / whole.outsideMedianMs : 0.0,
                    changes[i].aroundRatio(), changes[i].aroundMedianMs());
    std::fflush(stdout);
}

}  // namespace eng::sdl
