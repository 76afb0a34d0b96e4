// Pictures: the header and chunk check, then the full decode, as the game's pictures go through them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/PngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Small limits keep each run quick; the checks are the same at any limit.
    eng::PictureLimits limits{1024, size_t(4) << 20};
    eng::PictureProbe probe = eng::probePng(bytes, limits);
    if (probe.ok() && (probe.width <= 0 || probe.height <= 0)) __builtin_trap();
    eng::DecodedPicture picture = eng::decodePng(bytes, limits);
    // The decode never accepts what the probe refused, and what it gives is as large as it says.
    if (picture.ok() && !probe.ok()) __builtin_trap();
    if (!probe.ok() && picture.status != probe.status) __builtin_trap();
    if (picture.ok()) {
        if (!picture.pixels || picture.width != probe.width || picture.height != probe.height) __builtin_trap();
        volatile uint8_t last = picture.pixels[picture.bytes() - 1];
        (void)last;
    }
    return 0;
}
