// The log: printf-style lines to a sink that the backend chooses (stderr, a recorder in tests).
#pragma once

#include <string>

namespace eng {

// Where log lines go. One line per call, without a trailing newline.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const std::string& line) = 0;
};

// Makes `sink` the destination of log(); null restores standard error.
void setLogSink(LogSink* sink);
LogSink* logSink();

// Writes one printf-style line to the log.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The assertion log: writes the message with the function and line, and goes on (no abort).
void assertionFailed(const char* message, const char* function, int line);

}  // namespace eng

// Checks a condition; on failure writes the message to the assertion log and carries on.
#define ENG_ASSERT(cond, msg)                                          \
    do {                                                               \
        if (!(cond)) ::eng::assertionFailed((msg), __func__, __LINE__); \
    } while (0)
