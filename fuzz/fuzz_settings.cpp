// The settings file: any bytes as the current file; loading, reading, writing back and reloading
// must agree.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/headless/Headless.h"
#include "fuzz/ScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static eng::headless::RecordingLog quiet;
    eng::setLogSink(&quiet);
    static const fuzz::ScratchFolder scratch("settings");
    static const std::string dir = scratch.path() + "/store";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/settings.txt", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    eng::SettingsStore store(dir);
    auto before = store.values();
    // A file may hold any 32-bit value; the change wraps instead of overflowing at the top one.
    const int open = store.getInt("level_open");
    store.setInt("level_open", open == INT_MAX ? INT_MIN : open + 1);
    if (store.flush()) {
        eng::SettingsStore again(dir);
        before["level_open"] = store.getInt("level_open");
        if (again.values() != before) __builtin_trap();
    }
    quiet.clear();
    return 0;
}
