/*
 * Formats each line on the calling thread, then hands it under a lock to the sink, which is
 * borrowed and not owned, or to stderr when none is set.
 */
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace eng {

namespace {
LogSink* g_sink = nullptr;
// Lines come from worker threads too (a settings write); a sink gets them one at a time.
std::mutex g_writing;
}

void setLogSink(LogSink* sink) { g_sink = sink; }
LogSink* logSink() { return g_sink; }

void log(const char* fmt, ...) {
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The first vsnprintf uses up ap, so the pass for long lines needs its own copy.
    va_copy(ap2, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string line;
    if (n < 0) {
        line = fmt;
    } else if (static_cast<size_t>(n) < sizeof small) {
        // n leaves out the terminator: 511 characters fit here, 512 take the second pass.
        line.assign(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, ap2);
        line.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(ap2);
    // The mutex is not recursive, so a sink's write() must not call log().
    std::lock_guard<std::mutex> lock(g_writing);
    if (g_sink) {
        g_sink->write(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void assertionFailed(const char* message, const char* function, int line) {
    log("Assert failed: %s (in %s, line %d)", message, function, line);
}

}  // namespace eng
