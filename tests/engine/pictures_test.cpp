// The picture decoder: what it accepts, what it refuses and why, and that measuring and decoding
// agree on every input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "engine/PngDecoder.h"

using eng::PictureLimits;
using eng::PictureStatus;
using fixtures::chunk;
using fixtures::png;

namespace {

// A 28-byte JPEG whose Huffman table lists more codes than a table holds.
std::string jpeg28() {
    std::string j = {'\xFF', '\xD8', '\xFF', '\xC4', '\x00', '\x16', '\x00'};
    j += std::string(16, '\x11');
    j += {'\xFF', '\xD9', '\x00', '\x00', '\x00'};
    return j;
}

// Replaces the chunk data after the header with `middle`, keeping signature and header.
std::string withBody(int w, int h, const std::string& middle, int colorType = 6) {
    return fixtures::signature() + fixtures::ihdr(uint32_t(w), uint32_t(h), colorType) + middle;
}

}  // namespace

TEST(PngDecoder, RefusesWhatIsNotAWholePngAndSaysWhy) {
    std::string good = png(3, 2);
    std::string flipped = good;
    flipped[flipped.size() - 20] ^= 0x40;  // inside the image data: its checksum no longer holds
    // Image data whose checksum is right but which does not inflate: only the full decode sees it.
    std::string garbage = withBody(3, 2, chunk("IDAT", "this is not deflate data") + chunk("IEND", ""));
    struct Row {
        const char* what;
        std::string bytes;
        PictureStatus probe, decode;
        const char* words;
    } rows[] = {
        {"empty", "", PictureStatus::Empty, PictureStatus::Empty, "empty"},
        {"text", "not a picture", PictureStatus::NotPng, PictureStatus::NotPng, "not a PNG"},
        {"28-byte JPEG", jpeg28(), PictureStatus::NotPng, PictureStatus::NotPng, "JPEG"},
        {"half a signature", good.substr(0, 5), PictureStatus::Truncated, PictureStatus::Truncated, "truncated"},
        {"cut in the header", good.substr(0, 20), PictureStatus::Truncated, PictureStatus::Truncated, "truncated"},
        {"cut before the end chunk", good.substr(0, good.size() - 12), PictureStatus::Truncated,
         PictureStatus::Truncated, "truncated"},
        {"cut inside the data", good.substr(0, good.size() - 20), PictureStatus::Truncated,
         PictureStatus::Truncated, "truncated"},
        {"a flipped byte", flipped, PictureStatus::Damaged, PictureStatus::Damaged, "checksum of its IDAT"},
        {"no image data", withBody(3, 2, chunk("IEND", "")), PictureStatus::Damaged, PictureStatus::Damaged,
         "no image data"},
        {"a chunk length past 2^31", withBody(3, 2, std::string("\xFF\xFF\xFF\xFFIDAT\0\0\0\0", 12)),
         PictureStatus::Damaged, PictureStatus::Damaged, "malformed"},
        {"bad bit depth", fixtures::signature() + fixtures::ihdr(3, 2, 6, 3) + chunk("IEND", ""),
         PictureStatus::Damaged, PictureStatus::Damaged, "bad header"},
        {"data that does not inflate", garbage, PictureStatus::Ok, PictureStatus::Damaged, "damaged"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        eng::PictureProbe p = eng::probePng(r.bytes);
        EXPECT_EQ(p.status, r.probe);
        eng::DecodedPicture d = eng::decodePng(r.bytes);
        EXPECT_EQ(d.status, r.decode);
        EXPECT_EQ(d.pixels, nullptr);
        const std::string& problem = r.probe == PictureStatus::Ok ? d.problem : p.problem;
        EXPECT_NE(problem.find(r.words), std::string::npos) << problem;
        if (r.probe != PictureStatus::Ok) {
            EXPECT_EQ(d.problem, p.problem) << "the decode refuses as the probe does";
        }
    }
}

TEST(PngDecoder, SizeLimitsComeFromTheHeaderBeforeAnythingIsRead) {
    // Only a header and a token of image data: a decoder that trusted the header would allocate
    // gigabytes here; the probe refuses without reading further.
    auto claim = [](uint32_t w, uint32_t h) {
        return fixtures::signature() + fixtures::ihdr(w, h) + chunk("IDAT", fixtures::deflated("x")) +
               chunk("IEND", "");
    };
    struct Row {
        uint32_t w, h;
        bool tooLarge;
    } rows[] = {
        {16384, 16384, true},  // 1 GiB of pixels
        {8193, 1, true},       // wider than a GPU takes
        {1, 8193, true},
        {4096, 4097, true},    // just over 64 MiB
        {8192, 2048, false},   // exactly 64 MiB and 8192 wide: allowed (the data is then found short)
        {100000, 100000, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
        eng::PictureProbe p = eng::probePng(claim(r.w, r.h));
        EXPECT_EQ(p.width, int(r.w));
        EXPECT_EQ(p.height, int(r.h));
        if (r.tooLarge) {
            EXPECT_EQ(p.status, PictureStatus::TooLarge);
            EXPECT_NE(p.problem.find("too large: " + std::to_string(r.w) + " x " + std::to_string(r.h)),
                      std::string::npos)
                << p.problem;
            EXPECT_EQ(eng::decodePng(claim(r.w, r.h)).status, PictureStatus::TooLarge);
        } else {
            EXPECT_EQ(p.status, PictureStatus::Ok) << p.problem;
            EXPECT_EQ(eng::decodePng(claim(r.w, r.h)).status, PictureStatus::Damaged);
        }
    }
    EXPECT_NE(eng::probePng(claim(16384, 16384)).problem.find("1024 MiB"), std::string::npos);
    // Limits of one's own: a side and a byte budget each refuse on their own.
    PictureLimits small{16, 16 * 15 * 4};
    EXPECT_TRUE(eng::probePng(png(16, 15), small).ok());
    EXPECT_EQ(eng::probePng(png(17, 1), small).status, PictureStatus::TooLarge);
    EXPECT_EQ(eng::probePng(png(16, 16), small).status, PictureStatus::TooLarge);
}

TEST(PngDecoder, DecodesEveryColourTypeToRgbaAndKnowsWhetherAnyPixelIsSeeThrough) {
    std::string palette = chunk("PLTE", std::string("\x0A\x14\x1E", 3));
    struct Row {
        const char* what;
        std::string bytes;
        uint8_t r, g, b, a;
        bool probeOpaque, opaque;
    } rows[] = {
        {"RGBA, all opaque", png(4, 3, {10, 20, 30, 255}), 10, 20, 30, 255, false, true},
        {"RGBA, see-through", png(4, 3, {10, 20, 30, 128}), 10, 20, 30, 128, false, false},
        {"RGB", png(4, 3, {10, 20, 30}, 2), 10, 20, 30, 255, true, true},
        {"grey", png(4, 3, {77}, 0), 77, 77, 77, 255, true, true},
        {"grey and alpha", png(4, 3, {77, 0}, 4), 77, 77, 77, 0, false, false},
        {"palette", png(4, 3, {0}, 3, palette), 10, 20, 30, 255, true, true},
        {"palette with transparency", png(4, 3, {0}, 3, palette + chunk("tRNS", std::string(1, '\x40'))), 10, 20,
         30, 64, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        eng::PictureProbe p = eng::probePng(r.bytes);
        ASSERT_TRUE(p.ok()) << p.problem;
        EXPECT_EQ(p.opaque, r.probeOpaque);
        eng::DecodedPicture d = eng::decodePng(r.bytes);
        ASSERT_TRUE(d.ok()) << d.problem;
        ASSERT_EQ(d.width, 4);
        ASSERT_EQ(d.height, 3);
        EXPECT_EQ(d.opaque, r.opaque);
        const uint8_t* last = d.pixels.get() + d.bytes() - 4;
        EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{r.r, r.g, r.b, r.a}));
    }
    // Rows come top first: a picture whose first row differs shows it at the start of the buffer.
    std::string raw = std::string(1, '\0') + std::string("\x01\x02\x03\xFF", 4) + std::string(1, '\0') +
                      std::string("\x09\x08\x07\xFF", 4);
    eng::DecodedPicture two = eng::decodePng(withBody(1, 2, chunk("IDAT", fixtures::deflated(raw)) + chunk("IEND", "")));
    ASSERT_TRUE(two.ok()) << two.problem;
    EXPECT_EQ(two.pixels[0], 1);
    EXPECT_EQ(two.pixels[4], 9);
}
