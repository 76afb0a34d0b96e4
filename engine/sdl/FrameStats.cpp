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

size_t binOf(double ms) {
    if (!(ms > kBinBase)) return 0;
    double k = std::log(ms / kBinBase) / std::log(kBinGrowth);
    return std::min(kBins - 1, static_cast<size_t>(k));
}

double binValue(size_t k) {
    return kBinBase * std::pow(kBinGrowth, static_cast<double>(k) + 0.5);
}

// The first number after `key` in a small /proc file, without allocating.
long procNumber(const char* path, const char* key) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    const char* at = key[0] ? std::strstr(buf, key) : buf;
    if (!at) return -1;
    at += std::strlen(key);
    return std::strtol(at, nullptr, 10);
}

// Nearest-rank percentile of sorted values.
float rank(const std::vector<float>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size() - 1, i > 0 ? i - 1 : 0)];
}

}  // namespace

FrameStats::FrameStats() : m_bins(kBins, 0) {
    m_window.reserve(4096);
}

void FrameStats::frameBegin(double now) {
    m_begin = now;
    m_inFrame = true;
    if (m_windowStart < 0) m_windowStart = now;
    if (m_runStart < 0) m_runStart = now;
}

void FrameStats::frameEnd(double now, std::string_view scene, const Counters& counters) {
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
    m_last = counters;
}

bool FrameStats::reportDue(double now) const {
    return m_windowStart >= 0 && now - m_windowStart >= 1.0;
}

void FrameStats::percentiles(std::vector<float>& ms, Summary& out) {
    std::sort(ms.begin(), ms.end());
    out.medianMs = rank(ms, 0.5);
    out.p95Ms = rank(ms, 0.95);
    out.p99Ms = rank(ms, 0.99);
}

const FrameStats::Summary& FrameStats::takeSecond(double now) {
    Summary& s = m_second;
    s.frames = m_window.size();
    s.seconds = m_windowStart >= 0 ? now - m_windowStart : 0;
    s.fps = s.seconds > 0 ? static_cast<double>(s.frames) / s.seconds : 0;
    percentiles(m_window, s);
    s.longestMs = std::max(0.0f, m_windowLongest);
    s.longestScene.assign(m_windowLongestScene);
    s.last = m_last;
    s.residentBytes = residentBytes();
    s.peakResidentBytes = peakResidentBytes();
    m_window.clear();
    m_windowLongest = -1;
    m_windowStart = now;
    return s;
}

const FrameStats::Summary& FrameStats::whole() {
    Summary& s = m_whole;
    s.frames = m_frames;
    s.seconds = m_runStart >= 0 ? m_runEnd - m_runStart : 0;
    s.fps = s.seconds > 0 ? static_cast<double>(m_frames) / s.seconds : 0;
    auto at = [&](double p) {
        if (m_frames == 0) return 0.0;
        size_t want = static_cast<size_t>(std::ceil(p * static_cast<double>(m_frames)));
        size_t seen = 0;
        for (size_t k = 0; k < kBins; ++k) {
            seen += m_bins[k];
            if (seen >= std::max<size_t>(want, 1)) return binValue(k);
        }
        return binValue(kBins - 1);
    };
    s.medianMs = at(0.5);
    s.p95Ms = at(0.95);
    s.p99Ms = at(0.99);
    s.longestMs = std::max(0.0f, m_longest);
    s.longestScene.assign(m_longestScene);
    s.last = m_last;
    s.residentBytes = residentBytes();
    s.peakResidentBytes = peakResidentBytes();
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
    long pages = std::strtol(end, nullptr, 10);
    long page = sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(page) : 0;
}

size_t FrameStats::peakResidentBytes() {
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
    const Node* screen = scene && !scene->getChildren().empty() ? scene->getChildren().front() : scene;
    const uint64_t id = screen ? screen->uniqueId() : 0;
    if (id != m_scene) {
        m_scene = id;
        m_sceneName = screen ? screen->className() : std::string("-");
    }
    return m_sceneName;
}

void FrameReport::frameEnd(const Director& director, Renderer& renderer) {
    const double now = hostNow();
    FrameStats::Counters c{renderer.drawCalls(), renderer.quadsDrawn(), renderer.textureBytes()};
    m_stats.frameEnd(now, sceneName(director), c);
    if (!m_stats.reportDue(now)) return;
    FrameStats::format(m_stats.takeSecond(now), "stats", m_line);
    if (m_print) {
        std::printf("%s\n", m_line.c_str());
        std::fflush(stdout);
    }
    if (m_corner) renderer.setCornerText(m_line);
}

void FrameReport::toggleCorner(Renderer& renderer) {
    m_corner = !m_corner;
    renderer.setCornerText(m_corner ? (m_line.empty() ? std::string_view("stats: measuring...") : m_line)
                                    : std::string_view());
}

void FrameReport::finish() {
    if (!m_print) return;
    FrameStats::format(m_stats.whole(), "stats, whole run", m_line);
    std::printf("%s\n", m_line.c_str());
    std::fflush(stdout);
}

}  // namespace eng::sdl
