/*
 * Checks PNG bytes in a cheap pass and, when pixels are wanted, inflates them to 8-bit RGBA with
 * libspng. The probe goes from signature to header to size limits to a walk over the chunks, and
 * stops at the first failure with a status and a phrase for the log. Decoding runs the probe first
 * and takes the width and height from it, so the pixel buffer is allocated only for a picture that
 * passed. Each pass makes its own decoder context and reads the caller's bytes in place.
 */
#include "engine/PngDecoder.h"

#include <spng.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace eng {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Text and profile chunks are the only ones the library keeps; a picture has no use for megabytes of them.
constexpr size_t kMaxAncillaryChunk = size_t(4) << 20;
constexpr size_t kMaxAncillaryCache = size_t(16) << 20;

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Frees the decoder on every early return. Creation can fail, so users test ctx before the first
// library call.
struct Context {
    spng_ctx* ctx = spng_ctx_new(0);
    ~Context() {
        if (ctx) spng_ctx_free(ctx);
    }
};

PictureProbe refused(PictureStatus status, std::string problem) {
    PictureProbe p;
    p.status = status;
    p.problem = std::move(problem);
    return p;
}

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string describeTooLarge(int width, int height, const PictureLimits& limits) {
    // Computed in double because the product can exceed an int: 10000 x 10000 pixels take
    // 400000000 bytes, printed as 381 MiB.
    double mib = double(width) * double(height) * 4 / double(1 << 20);
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d x %d pixels, %.0f MiB decoded; at most %d on a side and %zu MiB", width,
                  height, mib, limits.maxSide, limits.maxDecodedBytes >> 20);
    return buf;
}

PictureProbe probePng(std::string_view bytes, const PictureLimits& limits) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size == 0) return refused(PictureStatus::Empty, "is empty");
    if (size < 8 || std::memcmp(b, kSignature, 8) != 0) {
        // A short input that matches the signature so far counts as cut off, so the three bytes
        // 0x89 'P' 'N' give Truncated and not NotPng.
        if (size < 8 && std::memcmp(b, kSignature, size) == 0)
            return refused(PictureStatus::Truncated, "is truncated (it ends inside its signature)");
        bool jpeg = size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
        return refused(PictureStatus::NotPng, jpeg ? "is not a PNG picture (it is a JPEG)" : "is not a PNG picture");
    }

    Context c;
    if (!c.ctx) return refused(PictureStatus::Damaged, "could not be read (no memory for the decoder)");
    spng_set_png_buffer(c.ctx, bytes.data(), size);
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(c.ctx, &ihdr)) {
        // The signature takes 8 bytes and the header chunk 25 (length 4, type 4, data 13, checksum
        // 4), so anything under 33 bytes ends too early, whatever error the library gives.
        if (size < 33 || err == SPNG_IO_EOF || err == SPNG_EOF)
            return refused(PictureStatus::Truncated, "is truncated (it ends inside its header)");
        return refused(PictureStatus::Damaged, std::string("has a bad header (") + spng_strerror(err) + ")");
    }

    PictureProbe p;
    p.width = int(ihdr.width);
    p.height = int(ihdr.height);
    // Both tests are needed: with the default limits 8192 x 8192 passes on its sides but would
    // take 256 MiB, while 4096 x 4096 comes to exactly 64 MiB and is accepted.
    if (p.width > limits.maxSide || p.height > limits.maxSide || p.decodedBytes() > limits.maxDecodedBytes) {
        p.status = PictureStatus::TooLarge;
        p.problem = "is too large: " + describeTooLarge(p.width, p.height, limits);
        return p;
    }

    // Every chunk whole and with its checksum right, up to the end chunk: a cut-off copy or a flipped
    // byte is found here, without inflating the pixels, by both backends alike.
    bool imageData = false, transparency = false;
    size_t pos = 8;
    for (;;) {
        // An empty chunk still takes 12 bytes: length, type and checksum. pos never passes size,
        // so the subtraction cannot wrap.
        if (size - pos < 12) {
            p.status = PictureStatus::Truncated;
            p.problem = "is truncated (it ends before its end chunk)";
            return p;
        }
        uint32_t length = be32(b + pos);
        const unsigned char* type = b + pos + 4;
        if (length > 0x7fffffffu || !isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) ||
            !isLetter(type[3])) {
            p.status = PictureStatus::Damaged;
            p.problem = "is damaged (a chunk at byte " + std::to_string(pos) + " is malformed)";
            return p;
        }
        // Compared by subtracting, which the check above keeps from wrapping; adding a huge length
        // to pos could overflow a 32-bit size_t.
        if (size - pos - 12 < length) {
            p.status = PictureStatus::Truncated;
            p.problem = "is truncated (it ends inside a chunk)";
            return p;
        }
        std::string name(reinterpret_cast<const char*>(type), 4);
        // The checksum covers the type and the data but not the length field, hence the start at
        // type and the 4 extra bytes.
        uLong crc = crc32(0L, type, uInt(length) + 4);
        if (crc != be32(type + 4 + length)) {
            p.status = PictureStatus::Damaged;
            p.problem = "is damaged (the checksum of its " + name + " chunk is wrong)";
            return p;
        }
        if (name == "IDAT") imageData = true;
        if (name == "tRNS") transparency = true;
        pos += 12 + size_t(length);
        // Bytes after the end chunk are ignored.
        if (name == "IEND") break;
    }
    if (!imageData) {
        p.status = PictureStatus::Damaged;
        p.problem = "is damaged (it has no image data)";
        return p;
    }
    // Grey, colour and palette pictures without a transparency chunk cannot have a see-through pixel.
    p.opaque = (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR ||
                ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) &&
               !transparency;
    p.status = PictureStatus::Ok;
    return p;
}

DecodedPicture decodePng(std::string_view bytes, const PictureLimits& limits) {
    DecodedPicture out;
    PictureProbe probe = probePng(bytes, limits);
    out.width = probe.width;
    out.height = probe.height;
    if (!probe.ok()) {
        out.status = probe.status;
        out.problem = std::move(probe.problem);
        return out;
    }
    // Drops any half-filled pixels but leaves the width and height from the probe in the result.
    auto damaged = [&](const std::string& why) {
        out.status = PictureStatus::Damaged;
        out.problem = "is damaged (" + why + ")";
        out.pixels.reset();
        return std::move(out);
    };
    Context c;
    if (!c.ctx) return damaged("no memory for the decoder");
    spng_set_png_buffer(c.ctx, bytes.data(), bytes.size());
    spng_set_image_limits(c.ctx, uint32_t(limits.maxSide), uint32_t(limits.maxSide));
    spng_set_chunk_limits(c.ctx, kMaxAncillaryChunk, kMaxAncillaryCache);
    size_t n = 0;
    if (int err = spng_decoded_image_size(c.ctx, SPNG_FMT_RGBA8, &n)) return damaged(spng_strerror(err));
    // The alpha scan below and readers of the rows rely on exactly width * height * 4 bytes.
    if (n != out.bytes()) return damaged("its size does not add up");
    out.pixels.reset(new (std::nothrow) uint8_t[n]);
    if (!out.pixels) return damaged("no memory for its pixels");
    // The flag turns a transparency chunk into alpha values; without it such pixels would come out
    // solid and the scan below would call the picture opaque.
    if (int err = spng_decode_image(c.ctx, out.pixels.get(), n, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return damaged(spng_strerror(err));
    out.opaque = probe.opaque;
    if (!out.opaque) {
        out.opaque = true;
        const uint8_t* px = out.pixels.get();
        // Alpha is every fourth byte from index 3, so a two-pixel picture tests bytes 3 and 7. The
        // first value below 255 settles it.
        for (size_t i = 3; i < n; i += 4)
            if (px[i] != 255) {
                out.opaque = false;
                break;
            }
    }
    out.status = PictureStatus::Ok;
    return out;
}

}  // namespace eng
