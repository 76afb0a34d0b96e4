// Placeholder pictures: a shape of the listed size and colour with a short label.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Manifest.h"

namespace assetgen {

// A picture line: "picture <name> <W>x<H> <shape> <#colour> <label or -> [key=value ...]".
struct PictureLine {
    std::string name;
    int w = 0, h = 0;
    std::string shape;
    Rgba colour;
    std::string label;
    Options opt;
};

// Reads a picture line; false with `error` set when a column is malformed or the shape unknown.
bool parsePicture(const Entry& e, PictureLine& out, std::string& error);

// Draws the picture.
Canvas drawPicture(const PictureLine& pic, const Font& font);

// PNG file bytes of a drawn picture.
std::vector<uint8_t> encodePng(const Canvas& canvas);

// The shapes a picture line may name.
const std::vector<std::string>& pictureShapes();

}  // namespace assetgen
