// Particle property-list files from a few presets, and the story file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Manifest.h"

namespace assetgen {

// PNG bytes of a picture in the asset list, by name; nothing when it is not a picture there.
using PictureSource = std::function<std::optional<std::vector<uint8_t>>(const std::string&)>;

// The plist text of a particle line: "particle <name> <preset> texture=<picture>|embed=<picture> [key=value ...]".
bool makeParticle(const Entry& e, const PictureSource& pictures, std::string& text, std::string& error);

// The JSON text of a story line: "story <name> <speaker> <line> <line> ...".
bool makeStory(const Entry& e, std::string& text, std::string& error);

// The preset names.
std::vector<std::string> particlePresets();

// Standard base64 of gzip-compressed bytes, as plist files embed their texture.
std::string gzipBase64(const std::vector<uint8_t>& bytes);

}  // namespace assetgen
