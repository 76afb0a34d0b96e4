// Hand-built PNG files and zip packs for the picture and asset tests: every chunk under the test's
// control, so a bad checksum, a cut-off file or a lying header is one line to make.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

inline void put32(std::string& s, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// One chunk: length, type, data, checksum.
inline std::string chunk(const std::string& type, const std::string& data) {
    std::string c;
    put32(c, static_cast<uint32_t>(data.size()));
    std::string body = type + data;
    c += body;
    put32(c, static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return c;
}

inline std::string ihdr(uint32_t w, uint32_t h, int colorType = 6, int depth = 8) {
    std::string d;
    put32(d, w);
    put32(d, h);
    d += {static_cast<char>(depth), static_cast<char>(colorType), 0, 0, 0};
    return chunk("IHDR", d);
}

inline std::string deflated(const std::string& raw) {
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    out.resize(n);
    return out;
}

inline const std::string& signature() {
    static const std::string sig("\x89PNG\r\n\x1a\n", 8);
    return sig;
}

// A w x h picture with `channels` bytes a pixel (colour type 6: 4, 2: 3, 0: 1), every pixel
// `pixel`, and `extra` chunks between the header and the image data.
inline std::string png(int w, int h, std::vector<uint8_t> pixel = {200, 100, 50, 255}, int colorType = 6,
                       const std::string& extra = "") {
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < w; ++x)
            for (uint8_t b : pixel) raw.push_back(static_cast<char>(b));
    }
    return signature() + ihdr(static_cast<uint32_t>(w), static_cast<uint32_t>(h), colorType) + extra +
           chunk("IDAT", deflated(raw)) + chunk("IEND", "");
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::string readFile(const std::string& path) {
    std::string out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// Writes a zip pack of (name, bytes) entries; a name ending in "/" is a folder entry. True on success.
inline bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& [name, bytes] : entries) {
        if (!name.empty() && name.back() == '/') {
            if (zip_dir_add(z, name.substr(0, name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8) < 0) return false;
            continue;
        }
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) return false;
    }
    return zip_close(z) == 0;
}

}  // namespace fixtures
