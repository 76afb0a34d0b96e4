// Replay scripts: the parser refuses or accepts, never crashes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<desktop::ScriptCommand> commands;
    desktop::ScriptError error;
    desktop::parseScript(std::string(reinterpret_cast<const char*>(data), size), commands, error);
    return 0;
}
