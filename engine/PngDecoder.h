// The one picture decoder of the engine: PNG only, checked before anything is allocated, bounded in
// size. Both backends measure pictures with it and the SDL backend decodes them with it, so the same
// bytes give the same size or the same refusal everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

// The most a picture may be: what a phone's GPU takes on a side, and what its pixels may cost.
struct PictureLimits {
    int maxSide = 8192;
    size_t maxDecodedBytes = size_t(64) << 20;
};

// Texture memory a backend keeps for pictures: those of a 1024 x 768 screen with room for the
// transition between two screens. A larger art pack stays within it because only the pictures of
// the screens on show are resident.
inline constexpr size_t kDefaultTextureBudget = size_t(48) << 20;

// Why a picture was refused, or Ok.
enum class PictureStatus { Ok, Empty, NotPng, Truncated, Damaged, TooLarge };

// What the header and the chunk layout say about an encoded picture, found without inflating it.
struct PictureProbe {
    PictureStatus status = PictureStatus::NotPng;
    int width = 0, height = 0;   // from the header, also for a picture that is too large
    bool opaque = false;         // certain from the header: no alpha channel and no transparency chunk
    std::string problem;         // for a refusal, the words that finish `picture "NAME" ...`
    bool ok() const { return status == PictureStatus::Ok; }
    // Bytes of 8-bit RGBA pixels the picture decodes to.
    uint64_t decodedBytes() const { return uint64_t(width) * uint64_t(height) * 4; }
};

// Checks the signature, the header (through the PNG library), the size against `limits`, and every
// chunk's length and checksum up to the end chunk. Never allocates for the pixels.
PictureProbe probePng(std::string_view bytes, const PictureLimits& limits = {});

// A decoded picture: 8-bit RGBA, not premultiplied, top row first, rows of width * 4 bytes.
struct DecodedPicture {
    PictureStatus status = PictureStatus::NotPng;
    int width = 0, height = 0;
    bool opaque = false;  // no pixel has alpha below 255
    std::unique_ptr<uint8_t[]> pixels;
    std::string problem;
    bool ok() const { return status == PictureStatus::Ok; }
    size_t bytes() const { return size_t(width) * size_t(height) * 4; }
};

// Probes, then decodes the whole picture. A picture refused by the probe is refused the same way;
// one that passes the probe but whose image data does not inflate is Damaged.
DecodedPicture decodePng(std::string_view bytes, const PictureLimits& limits = {});

// "W x H" with the decoded size in MiB and the limits, for log lines about pictures too large.
std::string describeTooLarge(int width, int height, const PictureLimits& limits);

}  // namespace eng
