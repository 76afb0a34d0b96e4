/*
 * Builds the text of particle property lists and story files from parsed entries. A particle
 * starts as a copy of a named preset, takes numeric overrides from its key=value columns, and gets
 * its picture either by file name or as gzip data in base64. Unknown keys, bad numbers and missing
 * pictures are reported as errors before the output text is written. A story is a small JSON
 * object with a speaker and the lines to say.
 */
#include "Particles.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace assetgen {

namespace {

using Values = std::map<std::string, double>;

// Every key the loader knows, with the value used when a preset does not set it.
Values baseValues() {
    // The set of keys matters as much as the values: makeParticle accepts an override only for a
    // key found in the preset, and the presets get their keys from here.
    Values v;
    for (const char* k :
         {"angle", "angleVariance", "duration", "emitterType", "emissionRate", "maxParticles", "particleLifespan",
          "particleLifespanVariance", "sourcePositionx", "sourcePositiony", "sourcePositionVariancex",
          "sourcePositionVariancey", "speed", "speedVariance", "gravityx", "gravityy", "radialAcceleration",
          "radialAccelVariance", "tangentialAcceleration", "tangentialAccelVariance", "rotationIsDir", "maxRadius",
          "maxRadiusVariance", "minRadius", "minRadiusVariance", "rotatePerSecond", "rotatePerSecondVariance",
          "startParticleSize", "startParticleSizeVariance", "finishParticleSize", "finishParticleSizeVariance",
          "rotationStart", "rotationStartVariance", "rotationEnd", "rotationEndVariance"})
        v[k] = 0;
    for (const char* when : {"start", "finish"})
        for (const char* part : {"Red", "Green", "Blue", "Alpha"}) {
            v[std::string(when) + "Color" + part] = 1;
            v[std::string(when) + "ColorVariance" + part] = 0;
        }
    v["blendFuncSource"] = 770;
    v["blendFuncDestination"] = 1;
    // Must come after the loop above, which sets this alpha to 1; with 0, particles fade out
    // unless a preset or override says otherwise.
    v["finishColorAlpha"] = 0;
    return v;
}

void colours(Values& v, double r, double g, double b, double a, double fr, double fg, double fb, double fa) {
    v["startColorRed"] = r; v["startColorGreen"] = g; v["startColorBlue"] = b; v["startColorAlpha"] = a;
    v["finishColorRed"] = fr; v["finishColorGreen"] = fg; v["finishColorBlue"] = fb; v["finishColorAlpha"] = fa;
}

// The table is built once, on the first call. The variable v is reused for the presets, so each
// one begins with a fresh baseValues() and inherits nothing from the one before.
const std::map<std::string, Values>& presets() {
    static const std::map<std::string, Values> table = [] {
        std::map<std::string, Values> t;
        Values v = baseValues();  // a burst of sparks that fall back
        // Rate times duration matches the particle limit: 750 a second for 0.2 s is 150. The other
        // bursts keep the same relation, so a change to one of the three values usually needs a
        // change to another.
        v["maxParticles"] = 150; v["duration"] = 0.2; v["emissionRate"] = 750;
        v["particleLifespan"] = 1.0; v["particleLifespanVariance"] = 0.3;
        v["angle"] = 90; v["angleVariance"] = 180; v["speed"] = 260; v["speedVariance"] = 60;
        v["gravityy"] = -250; v["radialAcceleration"] = -60;
        v["sourcePositionVariancex"] = 4; v["sourcePositionVariancey"] = 4;
        v["startParticleSize"] = 28; v["startParticleSizeVariance"] = 8; v["finishParticleSize"] = 6;
        v["rotationStartVariance"] = 180; v["rotationEnd"] = 360; v["rotationEndVariance"] = 180;
        colours(v, 1, 0.8, 0.3, 1, 1, 0.3, 0.2, 0);
        v["startColorVarianceGreen"] = 0.3; v["startColorVarianceBlue"] = 0.3;
        t["sparks"] = v;

        v = baseValues();  // glitter swirling out over an area
        v["maxParticles"] = 80; v["duration"] = 0.3; v["emissionRate"] = 266;
        v["particleLifespan"] = 0.9; v["particleLifespanVariance"] = 0.2;
        v["angle"] = 90; v["angleVariance"] = 180; v["speed"] = 120; v["speedVariance"] = 40;
        v["gravityy"] = -40; v["tangentialAcceleration"] = 40; v["tangentialAccelVariance"] = 20;
        v["sourcePositionVariancex"] = 40; v["sourcePositionVariancey"] = 40;
        v["startParticleSize"] = 26; v["startParticleSizeVariance"] = 10; v["finishParticleSize"] = 4;
        colours(v, 1, 0.55, 0.8, 1, 0.8, 0.6, 1, 0);
        v["startColorVarianceRed"] = 0.1; v["startColorVarianceGreen"] = 0.3; v["startColorVarianceBlue"] = 0.2;
        t["glitter"] = v;

        v = baseValues();  // a ring that widens around the emitter (radius mode)
        v["emitterType"] = 1; v["maxParticles"] = 120; v["duration"] = 0.1; v["emissionRate"] = 1200;
        v["particleLifespan"] = 0.9; v["particleLifespanVariance"] = 0.1;
        v["angle"] = 0; v["angleVariance"] = 180;
        v["maxRadius"] = 0; v["minRadius"] = 220; v["minRadiusVariance"] = 10;
        v["rotatePerSecond"] = 30; v["rotatePerSecondVariance"] = 20;
        v["startParticleSize"] = 30; v["startParticleSizeVariance"] = 6; v["finishParticleSize"] = 10;
        colours(v, 0.4, 0.8, 1, 1, 1, 1, 1, 0);
        v["startColorVarianceRed"] = 0.2;
        t["ring"] = v;

        v = baseValues();  // stars thrown up that fall
        v["maxParticles"] = 60; v["duration"] = 0.5; v["emissionRate"] = 120;
        v["particleLifespan"] = 1.1; v["particleLifespanVariance"] = 0.3;
        v["angle"] = 90; v["angleVariance"] = 50; v["speed"] = 220; v["speedVariance"] = 50;
        v["gravityy"] = -320;
        v["startParticleSize"] = 36; v["startParticleSizeVariance"] = 10; v["finishParticleSize"] = 12;
        v["rotationStartVariance"] = 90; v["rotationEnd"] = 180; v["rotationEndVariance"] = 90;
        colours(v, 1, 0.9, 0.3, 1, 1, 0.6, 0.2, 0);
        t["stars"] = v;

        v = baseValues();  // a continuous downward water spray
        // Here the limit must cover the particles alive at once: 100 a second living at most 1.15
        // s makes 115, under the 120 allowed.
        v["maxParticles"] = 120; v["duration"] = -1; v["emissionRate"] = 100;
        v["particleLifespan"] = 1.0; v["particleLifespanVariance"] = 0.15;
        v["angle"] = 270; v["angleVariance"] = 10; v["speed"] = 300; v["speedVariance"] = 40;
        v["gravityy"] = -400; v["sourcePositionVariancex"] = 20;
        v["startParticleSize"] = 18; v["startParticleSizeVariance"] = 6; v["finishParticleSize"] = 10;
        colours(v, 0.6, 0.85, 1, 0.9, 0.4, 0.7, 1, 0);
        v["blendFuncDestination"] = 771;
        t["spray"] = v;
        return t;
    }();
    return table;
}

// Keys whose values are whole numbers are written as <integer>.
bool integerKey(const std::string& k) {
    return k == "maxParticles" || k == "emitterType" || k == "blendFuncSource" || k == "blendFuncDestination" ||
           k == "rotationIsDir";
}

// Quotes stay as they are, because the result goes into element text and not into attributes.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// Six significant digits without trailing zeros, so 750 prints as "750" and 0.30 as "0.3".
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

}  // namespace

// The names come out in alphabetical order, since the table is a map.
std::vector<std::string> particlePresets() {
    std::vector<std::string> names;
    for (auto& [k, v] : presets()) names.push_back(k);
    return names;
}

std::string gzipBase64(const std::vector<uint8_t>& bytes) {
    z_stream z{};
    // compressBound allows for the smaller zlib wrapper; the extra 64 bytes leave room for the
    // gzip header and trailer, so a single deflate call can finish.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(bytes.size())) + 64);
    // windowBits 15 + 16 asks zlib for a gzip wrapper; its header carries no time, so the output is stable.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < packed.size(); i += 3) {
        // Three bytes form a 24-bit number that is cut into four 6-bit indexes. The gzip start 1F
        // 8B 08 gives 7, 56, 44 and 8, which is "H4sI". One leftover byte ends in "==", two in
        // "=".
        uint32_t n = packed[i] << 16;
        if (i + 1 < packed.size()) n |= packed[i + 1] << 8;
        if (i + 2 < packed.size()) n |= packed[i + 2];
        out += abc[(n >> 18) & 63];
        out += abc[(n >> 12) & 63];
        out += i + 1 < packed.size() ? abc[(n >> 6) & 63] : '=';
        out += i + 2 < packed.size() ? abc[n & 63] : '=';
    }
    return out;
}

// Needs at least one field, the preset, which parseManifest guarantees. The output text is set
// only after the checks have passed.
bool makeParticle(const Entry& e, const PictureSource& pictures, std::string& text, std::string& error) {
    auto preset = presets().find(e.fields[0]);
    if (preset == presets().end()) {
        error = "unknown particle preset \"" + e.fields[0] + "\"";
        return false;
    }
    Options opt;
    if (!parseOptions(e.fields, 1, opt, error)) return false;
    // A copy, because the preset table is shared by later entries and must keep its values.
    Values values = preset->second;
    std::map<std::string, std::string> strings;
    for (auto& [key, value] : opt.all()) {
        // These two hold a picture name and not a number; they are handled after the loop.
        if (key == "texture" || key == "embed") continue;
        if (!values.count(key)) {
            error = "unknown particle key \"" + key + "\"";
            return false;
        }
        char* end = nullptr;
        double v = std::strtod(value.c_str(), &end);
        // The empty test is needed because strtod on an empty string also stops at the terminator.
        // strtod accepts "inf" and "nan" too, which isfinite turns away.
        if (value.empty() || *end != '\0' || !std::isfinite(v)) {
            error = "\"" + key + "\" is not a number";
            return false;
        }
        values[key] = v;
    }
    // Equal answers mean that both or neither were given, so one comparison catches the two
    // mistakes.
    if (opt.has("texture") == opt.has("embed")) {
        error = "give exactly one of texture= or embed=";
        return false;
    }
    std::string picture = opt.has("texture") ? opt.text("texture") : opt.text("embed");
    // Asked for in both cases, although texture= writes just the name: this proves that the
    // picture is in the list.
    auto png = pictures(picture);
    if (!png) {
        error = "texture \"" + picture + "\" is not a picture in the list";
        return false;
    }
    if (opt.has("texture")) strings["textureFileName"] = picture;
    else strings["textureImageData"] = gzipBase64(*png);

    // Keys in sorted order, as particle editors write them.
    std::map<std::string, std::string> body;
    // Numbers and strings go into one map so that they sort together. Whole-number keys are
    // rounded first, so 1.5 is written as 2.
    for (auto& [k, v] : values)
        body[k] = integerKey(k) ? "<integer>" + number(std::round(v)) + "</integer>" : "<real>" + number(v) + "</real>";
    for (auto& [k, v] : strings) body[k] = "<string>" + xmlEscape(v) + "</string>";
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n";
    for (auto& [k, v] : body) text += "    <key>" + k + "</key>\n    " + v + "\n";
    text += "</dict>\n</plist>\n";
    return true;
}

bool makeStory(const Entry& e, std::string& text, std::string& error) {
    // Entries from parseManifest have passed this test already; it covers entries made in another
    // way.
    for (auto& f : e.fields)
        if (!isUtf8(f)) {
            error = "story text is not UTF-8";
            return false;
        }
    text = "{\n  \"name\": " + jsonString(e.fields[0]) + ",\n  \"say\": [\n";
    // JSON allows no comma after the last item, hence the look ahead.
    for (size_t i = 1; i < e.fields.size(); ++i)
        text += "    " + jsonString(e.fields[i]) + (i + 1 < e.fields.size() ? ",\n" : "\n");
    text += "  ]\n}\n";
    return true;
}

}  // namespace assetgen
