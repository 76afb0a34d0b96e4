// Picture headers: the size read from the first bytes of a file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto s = eng::measureImage(std::string(reinterpret_cast<const char*>(data), size));
    if (s && (s->width <= 0 || s->height <= 0)) __builtin_trap();
    return 0;
}
