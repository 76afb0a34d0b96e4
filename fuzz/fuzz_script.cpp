// Replay scripts: the parser refuses or accepts, never crashes, and keeps to its limits either way.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<desktop::ScriptCommand> commands;
    desktop::ScriptError error;
    if (!desktop::parseScript(std::string(reinterpret_cast<const char*>(data), size), commands, error)) {
        // An error is one short line, however long the line it names.
        if (error.message().size() > 400 || error.message().find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    for (const desktop::ScriptCommand& c : commands) {
        if (!(c.seconds >= 0 && c.seconds <= desktop::kMaxSeconds)) __builtin_trap();
        for (double v : c.xs)
            if (!(std::fabs(v) <= desktop::kMaxCoordinate)) __builtin_trap();
        for (double v : c.ys)
            if (!(std::fabs(v) <= desktop::kMaxCoordinate)) __builtin_trap();
        if (c.text.size() > desktop::kQuoteBytes + 3) __builtin_trap();
        desktop::timelineOf(c);
    }
    return 0;
}
