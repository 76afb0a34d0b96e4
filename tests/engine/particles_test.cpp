// Tests of particle systems: the property-list parser, both emitter modes, drawing, textures,
// finishing and bad files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Engine.h"

using eng::DrawQuad;
using eng::ParticleConfig;
using eng::ParticleSystem;
using eng::Vec2;

namespace {

// "<key>k</key><real>v</real>" for each pair, as the body of a dict.
std::string keys(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Values are pasted in as given, without escaping or checking, so rows can pass text such as
    // nan or 1e400. The type written is real throughout; tests of other types spell out their XML.
    std::string out;
    for (const auto& [k, v] : entries) out += "<key>" + k + "</key><real>" + v + "</real>\n";
    return out;
}

// Wraps a dict body in the header, document type and root of an XML property list. The body must
// already be made of key and value elements; rows that need a wrong root or cut-off text do
// without this helper.
std::string plist(const std::string& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n" +
           dictBody + "</dict></plist>\n";
}

// Compresses the whole input with one deflate() call. Adding 16 to MAX_WBITS asks zlib for a gzip
// header and trailer instead of its own format.
std::string gzip(const std::string& data) {
    z_stream zs;
    // Zeroed fields select zlib's default memory functions; deflateInit2() reads them, so they
    // must be set before it.
    std::memset(&zs, 0, sizeof zs);
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound() gives an upper limit for the stream set up above, so the output fits and a
    // single call with Z_FINISH ends the stream. The 32 bytes are slack, and the resize below cuts
    // the string to what was written.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Wrapped at 64 columns, as editors write it.
std::string base64(const std::string& data) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Packs three bytes into 24 bits and writes them as four groups of 6. Missing bytes at the end
    // count as zero and their characters become '='. The single byte 'M' (77) gives the indices 19
    // and 16, so the result is "TQ==".
    for (size_t i = 0; i < data.size(); i += 3) {
        // The cast to an unsigned byte matters where char is signed: a byte such as 0x89 would
        // otherwise become negative and set the higher bits of v.
        uint32_t v = static_cast<uint8_t>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<uint8_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) v |= static_cast<uint8_t>(data[i + 2]);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < data.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? abc[v & 63] : '=';
        // A full line is 64 characters and its newline makes 65, so a remainder of 64 marks the
        // end of a line: at size 64, then at 129. The reader under test has to skip these
        // newlines.
        if (out.size() % 65 == 64) out += '\n';
    }
    return out;
}

// The mean of the corners is the middle of the quad however it is turned or stretched, so
// positions can be checked apart from size and rotation.
Vec2 center(const DrawQuad& q) {
    return {(q.corners[0].x + q.corners[1].x + q.corners[2].x + q.corners[3].x) / 4,
            (q.corners[0].y + q.corners[1].y + q.corners[2].y + q.corners[3].y) / 4};
}

// ---- parser ---------------------------------------------------------------------------------

TEST(ParticleConfigParse, EveryKeyLandsInItsField) {
    using Get = std::function<double(const ParticleConfig&)>;
    // Each row ties a key to the one field it must fill. Neighbouring rows have different values,
    // so a number that lands in the field next to its own is noticed. Returning double lets
    // counts, flags, blend factors and floats go through the same comparison.
    const std::vector<std::tuple<std::string, std::string, Get>> rows = {
        {"maxParticles", "250", [](auto& c) { return c.maxParticles; }},
        {"duration", "3.5", [](auto& c) { return c.duration; }},
        {"emissionRate", "40", [](auto& c) { return c.emissionRate; }},
        {"particleLifespan", "1.25", [](auto& c) { return c.life; }},
        {"particleLifespanVariance", "0.5", [](auto& c) { return c.lifeVar; }},
        {"angle", "91", [](auto& c) { return c.angle; }},
        {"angleVariance", "12", [](auto& c) { return c.angleVar; }},
        {"sourcePositionVariancex", "7", [](auto& c) { return c.posVar.x; }},
        {"sourcePositionVariancey", "8", [](auto& c) { return c.posVar.y; }},
        {"emitterType", "1", [](auto& c) { return c.emitterType; }},
        {"speed", "101", [](auto& c) { return c.speed; }},
        {"speedVariance", "102", [](auto& c) { return c.speedVar; }},
        {"gravityx", "-3", [](auto& c) { return c.gravity.x; }},
        {"gravityy", "-4", [](auto& c) { return c.gravity.y; }},
        {"radialAcceleration", "5", [](auto& c) { return c.radialAccel; }},
        {"radialAccelVariance", "6", [](auto& c) { return c.radialAccelVar; }},
        {"tangentialAcceleration", "9", [](auto& c) { return c.tangentialAccel; }},
        {"tangentialAccelVariance", "10", [](auto& c) { return c.tangentialAccelVar; }},
        {"rotationIsDir", "1", [](auto& c) { return c.rotationIsDir ? 1 : 0; }},
        {"maxRadius", "111", [](auto& c) { return c.maxRadius; }},
        {"maxRadiusVariance", "112", [](auto& c) { return c.maxRadiusVar; }},
        {"minRadius", "113", [](auto& c) { return c.minRadius; }},
        {"minRadiusVariance", "114", [](auto& c) { return c.minRadiusVar; }},
        {"rotatePerSecond", "115", [](auto& c) { return c.rotatePerSecond; }},
        {"rotatePerSecondVariance", "116", [](auto& c) { return c.rotatePerSecondVar; }},
        {"startParticleSize", "21", [](auto& c) { return c.startSize; }},
        {"startParticleSizeVariance", "22", [](auto& c) { return c.startSizeVar; }},
        {"finishParticleSize", "23", [](auto& c) { return c.endSize; }},
        {"finishParticleSizeVariance", "24", [](auto& c) { return c.endSizeVar; }},
        {"rotationStart", "31", [](auto& c) { return c.startSpin; }},
        {"rotationStartVariance", "32", [](auto& c) { return c.startSpinVar; }},
        {"rotationEnd", "33", [](auto& c) { return c.endSpin; }},
        {"rotationEndVariance", "34", [](auto& c) { return c.endSpinVar; }},
        {"startColorRed", "0.01", [](auto& c) { return c.startColor[0]; }},
        {"startColorGreen", "0.02", [](auto& c) { return c.startColor[1]; }},
        {"startColorBlue", "0.03", [](auto& c) { return c.startColor[2]; }},
        {"startColorAlpha", "0.04", [](auto& c) { return c.startColor[3]; }},
        {"startColorVarianceRed", "0.05", [](auto& c) { return c.startColorVar[0]; }},
        {"startColorVarianceGreen", "0.06", [](auto& c) { return c.startColorVar[1]; }},
        {"startColorVarianceBlue", "0.07", [](auto& c) { return c.startColorVar[2]; }},
        {"startColorVarianceAlpha", "0.08", [](auto& c) { return c.startColorVar[3]; }},
        {"finishColorRed", "0.11", [](auto& c) { return c.endColor[0]; }},
        {"finishColorGreen", "0.12", [](auto& c) { return c.endColor[1]; }},
        {"finishColorBlue", "0.13", [](auto& c) { return c.endColor[2]; }},
        {"finishColorAlpha", "0.14", [](auto& c) { return c.endColor[3]; }},
        {"finishColorVarianceRed", "0.15", [](auto& c) { return c.endColorVar[0]; }},
        {"finishColorVarianceGreen", "0.16", [](auto& c) { return c.endColorVar[1]; }},
        {"finishColorVarianceBlue", "0.17", [](auto& c) { return c.endColorVar[2]; }},
        {"finishColorVarianceAlpha", "0.18", [](auto& c) { return c.endColorVar[3]; }},
        {"blendFuncSource", "1", [](auto& c) { return c.blend.src; }},
        {"blendFuncDestination", "769", [](auto& c) { return c.blend.dst; }},
    };
    std::string body =
        "<key>textureFileName</key><string>spark.png</string>"
        "<key>textureImageData</key><string>H4sI</string>";
    // All keys go into one dictionary that is parsed once, which also shows that they do not
    // disturb each other.
    for (const auto& [key, value, get] : rows) body += keys({{key, value}});
    ParticleConfig c;
    std::string error;
    ASSERT_TRUE(eng::parseParticleConfig(plist(body), c, error)) << error;
    // Compared as floats, because values such as 0.01 have no exact binary form.
    for (const auto& [key, value, get] : rows) EXPECT_FLOAT_EQ(get(c), std::stof(value)) << key;
    EXPECT_EQ(c.textureFileName, "spark.png");
    // The parser keeps the embedded picture as the text it found; decoding comes later, when a
    // system looks for its texture.
    EXPECT_EQ(c.textureImageData, "H4sI");
}

// Absent keys leave zeros, apart from two: the blend stays alpha, and the rate is worked out as
// maxParticles / particleLifespan, here 50 / 2 = 25 a second. Without a lifespan the rate is 0.
TEST(ParticleConfigParse, DefaultsAndNumberForms) {
    struct Row {
        const char* name;
        std::string body;
        std::function<void(const ParticleConfig&)> check;
    };
    // Numbers may have spaces around them, a plus sign or an exponent: " +45 " is 45 and -1.5e2 is
    // -150. Values under unknown keys are not examined, so the nan inside the extra array does no
    // harm, while the same text under a known key is refused.
    const std::vector<Row> rows = {
        {"missing keys are zero, blend stays alpha", "<key>maxParticles</key><integer>50</integer>",
         [](const ParticleConfig& c) {
             EXPECT_EQ(c.maxParticles, 50);
             EXPECT_EQ(c.duration, 0);
             EXPECT_EQ(c.speed, 0);
             EXPECT_EQ(c.startColor[3], 0);
             EXPECT_EQ(c.emitterType, 0);
             EXPECT_EQ(c.blend, eng::BlendFunc::alpha());
             EXPECT_TRUE(c.textureFileName.empty());
         }},
        {"rate defaults to max / life",
         "<key>maxParticles</key><integer>50</integer>" + keys({{"particleLifespan", "2"}}),
         [](const ParticleConfig& c) { EXPECT_FLOAT_EQ(c.emissionRate, 25); }},
        {"no rate and no life: no division by zero", "<key>maxParticles</key><integer>50</integer>",
         [](const ParticleConfig& c) { EXPECT_EQ(c.emissionRate, 0); }},
        {"an explicit rate wins",
         keys({{"maxParticles", "50"}, {"particleLifespan", "2"}, {"emissionRate", "7"}}),
         [](const ParticleConfig& c) { EXPECT_FLOAT_EQ(c.emissionRate, 7); }},
        {"-1 markers kept", keys({{"duration", "-1"}, {"finishParticleSize", "-1.0"}}),
         [](const ParticleConfig& c) {
             EXPECT_EQ(c.duration, -1);
             EXPECT_EQ(c.endSize, -1);
         }},
        {"integers and reals interchange",
         "<key>maxParticles</key><real>12.0</real><key>speed</key><integer>30</integer>"
         "<key>emitterType</key><real>1</real><key>angle</key><integer> +45 </integer>"
         "<key>gravityy</key><real>-1.5e2</real>",
         [](const ParticleConfig& c) {
             EXPECT_EQ(c.maxParticles, 12);
             EXPECT_EQ(c.speed, 30);
             EXPECT_EQ(c.emitterType, 1);
             EXPECT_EQ(c.angle, 45);
             EXPECT_EQ(c.gravity.y, -150);
         }},
        {"plist booleans", "<key>rotationIsDir</key><true/>",
         [](const ParticleConfig& c) { EXPECT_TRUE(c.rotationIsDir); }},
        {"unknown keys, comments and stray values ignored",
         "<!-- exported "
         "--><key>configName</key><string>x</string><key>extra</key><array><real>nan</real></array>"
         "<real>5</real><key>speed</key><real>9</real>",
         [](const ParticleConfig& c) { EXPECT_EQ(c.speed, 9); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleConfig c;
        std::string error;
        ASSERT_TRUE(eng::parseParticleConfig(plist(row.body), c, error)) << error;
        row.check(c);
    }
}

TEST(ParticleConfigParse, BadInputIsRefusedWithAReason) {
    struct Row {
        const char* name;
        std::string text;
        const char* inError;  // the reason names the key or the kind of problem
    };
    // The first rows fail as XML, the next two as property lists, and the rest on one key. 1e400
    // is written correctly but is larger than a double can hold. A gravity of -1e30 is refused,
    // unlike a start size of 1e30, which the parser clamps.
    const std::vector<Row> rows = {
        {"empty", "", "not XML"},
        {"not XML", "maxParticles = 5", "not XML"},
        {"truncated XML", "<plist><dict><key>speed</key><real>1", "not XML"},
        {"wrong root", "<dict><key>speed</key><real>1</real></dict>", "property list"},
        {"plist without dict", "<plist><array/></plist>", "property list"},
        {"NaN lifespan", plist(keys({{"particleLifespan", "nan"}})), "particleLifespan"},
        {"infinite speed", plist(keys({{"speed", "inf"}})), "speed"},
        {"overflowing number", plist(keys({{"angle", "1e400"}})), "angle"},
        {"absurd magnitude", plist(keys({{"gravityy", "-1e30"}})), "gravityy"},
        {"negative lifespan", plist(keys({{"particleLifespan", "-0.5"}})), "particleLifespan"},
        {"negative maxParticles", plist(keys({{"maxParticles", "-5"}})), "maxParticles"},
        {"fractional maxParticles", plist(keys({{"maxParticles", "10.5"}})), "maxParticles"},
        {"negative rate", plist(keys({{"emissionRate", "-3"}})), "emissionRate"},
        {"negative duration other than -1", plist(keys({{"duration", "-2"}})), "duration"},
        {"unknown emitter type", plist(keys({{"emitterType", "2"}})), "emitterType"},
        {"unknown blend factor", plist(keys({{"blendFuncSource", "5"}})), "blendFuncSource"},
        {"text in a number", plist("<key>speed</key><real>fast</real>"), "speed"},
        {"number as a string", plist("<key>speed</key><string>12</string>"), "speed"},
        {"key without value", plist("<key>speed</key>"), "speed"},
        {"key followed by key", plist("<key>speed</key><key>angle</key><real>1</real>"), "speed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleConfig c;
        // Set to something other than zero first, so the check at the end shows that a refused
        // parse resets the caller's config and does not just leave it alone.
        c.maxParticles = 99;
        std::string error;
        EXPECT_FALSE(eng::parseParticleConfig(row.text, c, error));
        EXPECT_NE(error.find(row.inError), std::string::npos) << error;
        EXPECT_EQ(c.maxParticles, 0) << "a refused file leaves a zeroed config";
    }
}

// Finite values beyond a key's limit are accepted and replaced by the limit, with the sign kept: a
// size variance of -5000 becomes -2048. The marker -1 for duration and finish size passes through
// as it is.
TEST(ParticleConfigParse, ValuesBeyondWhatCanBeDrawnAreBroughtIntoRange) {
    struct Row {
        const char* key;
        const char* given;
        std::function<double(const ParticleConfig&)> field;
        double used;  // equal to the given value when nothing is clamped
    };
    const std::vector<Row> rows = {
        {"startParticleSize", "1e5", [](auto& c) { return c.startSize; }, 2048},
        {"startParticleSize", "1e30", [](auto& c) { return c.startSize; }, 2048},
        {"startParticleSizeVariance", "-5000", [](auto& c) { return c.startSizeVar; }, -2048},
        {"finishParticleSize", "3000", [](auto& c) { return c.endSize; }, 2048},
        {"finishParticleSize", "-1", [](auto& c) { return c.endSize; }, -1},
        {"finishParticleSizeVariance", "99999", [](auto& c) { return c.endSizeVar; }, 2048},
        {"speed", "-1e9", [](auto& c) { return c.speed; }, -10000},
        {"speedVariance", "20000", [](auto& c) { return c.speedVar; }, 10000},
        {"speed", "9999", [](auto& c) { return c.speed; }, 9999},
        {"maxParticles", "10000000", [](auto& c) { return c.maxParticles; }, 10000},
        {"maxParticles", "10000", [](auto& c) { return c.maxParticles; }, 10000},
        {"emissionRate", "1e12", [](auto& c) { return c.emissionRate; }, 100000},
        {"duration", "1e8", [](auto& c) { return c.duration; }, 3600},
        {"duration", "-1", [](auto& c) { return c.duration; }, -1},
        {"particleLifespan", "86400", [](auto& c) { return c.life; }, 3600},
        {"particleLifespanVariance", "1e20", [](auto& c) { return c.lifeVar; }, 3600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + row.given);
        ParticleConfig c;
        std::string error;
        std::vector<eng::ParticleClamp> clamped;
        ASSERT_TRUE(eng::parseParticleConfig(plist(keys({{row.key, row.given}})), c, error, &clamped)) << error;
        // An exact comparison works here because the limits and the unchanged values are whole
        // numbers that a float holds exactly.
        EXPECT_EQ(row.field(c), row.used);
        // A value within its limits must leave the list empty, such as a speed of 9999. A clamped
        // one adds exactly one entry: a finish size of 3000 is listed with 3000 as given and 2048
        // as used.
        if (row.used == std::stod(row.given)) {
            EXPECT_TRUE(clamped.empty());
        } else {
            ASSERT_EQ(clamped.size(), 1u);
            EXPECT_EQ(clamped[0].key, row.key);
            EXPECT_EQ(clamped[0].given, std::stod(row.given));
            EXPECT_EQ(clamped[0].used, row.used);
        }
    }
    // Broken numbers are still refused, clamped key or not.
    ParticleConfig c;
    std::string error;
    // The list of clamped values is optional and left out here.
    EXPECT_FALSE(eng::parseParticleConfig(plist(keys({{"startParticleSize", "inf"}})), c, error));
    EXPECT_FALSE(eng::parseParticleConfig(plist(keys({{"speed", "1e400"}})), c, error));
}

// ---- systems in a running scene -------------------------------------------------------------

// Keys most tests share: a textured gravity emitter, forever, no motion unless a test adds some.
std::string base(const std::vector<std::pair<std::string, std::string>>& extra,
                 const std::string& texture = "b.png") {
    // The extra keys are appended, so one that is also in this list appears twice in the file. The
    // tests rely on the later value winning, for instance maxParticles 1 over 1000. By default 100
    // particles a second living 10 s just reach the cap of 1000.
    std::vector<std::pair<std::string, std::string>> all = {
        {"maxParticles", "1000"}, {"particleLifespan", "10"}, {"emissionRate", "100"},
        {"duration", "-1"},       {"startParticleSize", "8"}, {"finishParticleSize", "-1"},
        {"startColorAlpha", "1"}, {"finishColorAlpha", "1"},
    };
    all.insert(all.end(), extra.begin(), extra.end());
    // An empty texture name leaves the key out altogether, so that the caller can add its own
    // texture keys.
    if (texture.empty()) return keys(all);
    return "<key>textureFileName</key><string>" + texture + "</string>" + keys(all);
}

// Runs particle systems in a live scene and reads the results back from the draw list. A test
// writes a particle file into the asset folder, adds a system that uses it, runs frames and then
// looks at the quads of that node.
class ParticlesTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        frames(1);  // the scene is running from here on, so a system starts updating on the next frame
    }

    void writeFile(const std::string& name, const std::string& text) {
        // Binary mode writes the bytes unchanged. The stream is a temporary that closes at the end
        // of the statement, so the file is complete before the engine opens it.
        std::ofstream(assetDir() + "/" + name, std::ios::binary) << text;
    }

    // Writes the file, then creates the system from it and places it before it joins the scene, so
    // no particle is born at the origin. Use a new file name for new content, as an engine reads
    // each particle file once.
    ParticleSystem* add(const std::string& name, const std::string& dictBody, Vec2 at) {
        writeFile(name, plist(dictBody));
        ParticleSystem* ps = ParticleSystem::create(name);
        ps->setPosition(at);
        scene()->addChild(ps);
        return ps;
    }

    // Returns copies, which stay usable after later frames have changed the draw list.
    std::vector<DrawQuad> quadsOf(const ParticleSystem* ps) {
        std::vector<DrawQuad> out;
        for (const DrawQuad& q : director().drawList().quads)
            if (q.node == ps) out.push_back(q);
        return out;
    }

    static std::string readBinary(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// At 100 particles a second, 60 frames give about 100, and none dies because they live 10 s. With
// no speed and no sideways gravity they can only drop straight down from the emitter.
TEST_F(ParticlesTest, GravityEmitterEmitsAtItsRateAndParticlesFall) {
    ParticleSystem* ps = add("rain.plist", base({{"gravityy", "-200"}}), {500, 600});
    frames(60);
    EXPECT_NEAR(static_cast<double>(ps->particleCount()), 100.0, 2.0);
    std::vector<DrawQuad> quads = quadsOf(ps);
    ASSERT_EQ(quads.size(), ps->particleCount());
    // Starts at the emitter's height and follows the lowest particle, which is the oldest. Moving
    // in steps of one frame can differ from the exact curve by about half a frame's travel, here
    // 1.6 points, hence the tolerance of 4.
    float lowest = 600;
    for (const DrawQuad& q : quads) {
        EXPECT_NEAR(center(q).x, 500, 1e-3);
        EXPECT_LE(center(q).y, 600 + 1e-3);
        lowest = std::min(lowest, center(q).y);
    }
    // The first particle has fallen for 59 frames: g t^2 / 2 with t = 59/60 s is about 97 points.
    EXPECT_NEAR(600 - lowest, 0.5 * 200 * (59.0 / 60) * (59.0 / 60), 4.0);
    EXPECT_TRUE(engine().log().lines().empty());
}

TEST_F(ParticlesTest, GravityModeMotionOfOneParticle) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        float scale;
        std::function<void(Vec2)> check;  // offset from the emitter after one second
    };
    // After one second the offset is v t + a t^2 / 2. With speed 50 and gravity (-100, 60) that is
    // (50 - 50, 30). The tangential row checks only rough bounds, because the direction of that
    // push turns as the particle moves.
    const std::vector<Row> rows = {
        {"speed along angle 90 goes up",
         {{"speed", "120"}, {"angle", "90"}},
         1,
         [](Vec2 d) {
             EXPECT_NEAR(d.x, 0, 0.5);
             EXPECT_NEAR(d.y, 120, 0.5);
         }},
        {"angle 180 goes left",
         {{"speed", "120"}, {"angle", "180"}},
         1,
         [](Vec2 d) {
             EXPECT_NEAR(d.x, -120, 0.5);
             EXPECT_NEAR(d.y, 0, 0.5);
         }},
        {"the node's scale scales the motion",
         {{"speed", "120"}},
         2,
         [](Vec2 d) { EXPECT_NEAR(d.x, 240, 1); }},
        {"radial acceleration pushes away from the emitter",
         {{"speed", "10"}, {"radialAcceleration", "100"}},
         1,
         [](Vec2 d) {
             EXPECT_NEAR(d.x, 10 + 50, 2);  // v t + a t^2 / 2
             EXPECT_NEAR(d.y, 0, 0.5);
         }},
        {"negative radial acceleration pulls back",
         {{"speed", "100"}, {"radialAcceleration", "-100"}},
         1,
         [](Vec2 d) { EXPECT_NEAR(d.x, 100 - 50, 2); }},
        {"tangential acceleration turns counter-clockwise",
         {{"speed", "100"}, {"tangentialAcceleration", "100"}},
         1,
         [](Vec2 d) {
             EXPECT_GT(d.y, 20);
             EXPECT_GT(d.x, 50);
         }},
        {"gravity adds to the start velocity",
         {{"speed", "50"}, {"gravityx", "-100"}, {"gravityy", "60"}},
         1,
         [](Vec2 d) {
             EXPECT_NEAR(d.x, 50 - 50, 2);
             EXPECT_NEAR(d.y, 30, 2);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto keys = row.keys;
        // Appended last, so it overrides the 1000 from base(). With a single slot and a life of 10
        // s, the same particle is seen from its birth to the check.
        keys.push_back({"maxParticles", "1"});
        // A file of its own per row: files are read once per engine.
        ParticleSystem* ps = add(std::string("one-") + row.name + ".plist", base(keys), {400, 300});
        // Set before the first frame, so the particle is born with the scale in place; a speed of
        // 120 then covers 240 points in a second.
        ps->setScale(row.scale);
        frames(1);   // born, drawn at its birth state
        frames(60);  // one second of motion
        std::vector<DrawQuad> quads = quadsOf(ps);
        ASSERT_EQ(quads.size(), 1u);
        row.check(center(quads[0]) - Vec2(400, 300));
        ps->removeFromParent();
    }
}

// In this mode a particle's place comes from an angle and a radius around the emitter, not from a
// velocity. Positive rotatePerSecond turns counter-clockwise, and the radius goes evenly from
// maxRadius to minRadius over the particle's life.
TEST_F(ParticlesTest, RadiusModeCirclesTheEmitter) {
    // One particle: radius from 100 to 50 over its two-second life, a quarter turn per second.
    ParticleSystem* one = add("orbit.plist",
                              base({{"emitterType", "1"},
                                    {"maxParticles", "1"},
                                    {"particleLifespan", "2"},
                                    {"maxRadius", "100"},
                                    {"minRadius", "50"},
                                    {"rotatePerSecond", "90"}}),
                              {300, 300});
    // Many particles at all angles on a fixed radius of 80.
    ParticleSystem* ring = add("ring.plist",
                               base({{"emitterType", "1"},
                                     {"angleVariance", "180"},
                                     {"maxRadius", "80"},
                                     {"minRadius", "80"},
                                     {"rotatePerSecond", "-45"}}),
                               {700, 400});
    // This frame creates the first particles, so the loop starts with their state at birth, t = 0.
    frames(1);
    for (int frame = 0; frame <= 60; ++frame) {
        std::vector<DrawQuad> q = quadsOf(one);
        ASSERT_EQ(q.size(), 1u);
        float t = frame / 60.0f;
        // The radius shrinks by 50 over 2 s, which is 25 a second. At t = 1 it is 75 and the angle
        // is 90 degrees, so the particle stands at (0, 75) from the emitter.
        float radius = 100 - 25 * t;
        float a = 90 * t * 3.14159265f / 180;
        Vec2 d = center(q[0]) - Vec2(300, 300);
        EXPECT_NEAR(d.x, radius * std::cos(a), 0.05) << "frame " << frame;
        EXPECT_NEAR(d.y, radius * std::sin(a), 0.05) << "frame " << frame;
        // Start and end radius are equal, so the distance must stay at 80 whatever the angle and
        // age.
        for (const DrawQuad& r : quadsOf(ring)) EXPECT_NEAR((center(r) - Vec2(700, 400)).length(), 80, 0.01);
        frames(1);
    }
    // About 62 frames have run at 100 particles a second, giving roughly 103. The lower bound
    // shows that the distance check in the loop had many particles to look at.
    EXPECT_GT(quadsOf(ring).size(), 90u);
}

// Checks one particle's quad in full. The corners follow from the size, the node's scale, and the
// sum of node rotation and spin, and are compared relative to the centre, so a little movement
// does not matter.
TEST_F(ParticlesTest, QuadsCarryShapeColourBlendAndPicture) {
    using Keys = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        const char* name;
        Keys keys;
        Vec2 scale;
        float rotation;
        uint8_t opacity;
        Vec2 corners[4];  // offsets from the centre: bottom-left, bottom-right, top-right, top-left
    };
    const Keys spin90 = {{"rotationStart", "90"}, {"rotationEnd", "90"}};
    const Keys spin45 = {{"rotationStart", "45"}, {"rotationEnd", "45"}};
    // Born still and facing along angle 0, then gravity turns its travel straight up: a quarter
    // turn counter-clockwise.
    const Keys facingUp = {{"rotationIsDir", "1"}, {"angle", "0"}, {"gravityy", "60"}};
    // A size of 20 puts the corners 10 from the centre. Turning clockwise by 90 degrees maps (x,
    // y) to (y, -x), so the bottom-left (-10, -10) goes to (-10, 10). A node rotation of 45 plus a
    // spin of 45 must give the same corners.
    const std::vector<Row> rows = {
        {"plain square", {}, {1, 1}, 0, 255, {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}},
        // Clockwise like nodes: the bottom-left corner swings up to the top left.
        {"spin 90 turns clockwise", spin90, {1, 1}, 0, 255, {{-10, 10}, {-10, -10}, {10, -10}, {10, 10}}},
        {"the node's scale stretches it", {}, {2, 0.5f}, 0, 255, {{-20, -5}, {20, -5}, {20, 5}, {-20, 5}}},
        {"the node's rotation adds to the spin",
         spin45,
         {1, 1},
         45,
         128,
         {{-10, 10}, {-10, -10}, {10, -10}, {10, 10}}},
        {"rotationIsDir faces the travel",
         facingUp,
         {1, 1},
         0,
         255,
         {{10, -10}, {10, 10}, {-10, 10}, {-10, -10}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Start and finish colours are the same, so the age of the particle does not change the
        // result. The row's own keys are added after these, and base() puts its defaults in front.
        Keys k = {{"maxParticles", "1"},      {"startParticleSize", "20"},  {"startColorRed", "1"},
                  {"startColorGreen", "0.5"}, {"finishColorRed", "1"},      {"finishColorGreen", "0.5"},
                  {"blendFuncSource", "770"}, {"blendFuncDestination", "1"}};
        k.insert(k.end(), row.keys.begin(), row.keys.end());
        ParticleSystem* ps = add(std::string("look-") + row.name + ".plist", base(k), {200, 100});
        ps->setScale(row.scale.x, row.scale.y);
        ps->setRotation(row.rotation);
        ps->setOpacity(row.opacity);
        // The second frame is needed for rotationIsDir: that particle is born with no speed, and
        // only a step of gravity gives it a direction of travel to face.
        frames(2);  // born, then one step
        std::vector<DrawQuad> quads = quadsOf(ps);
        ASSERT_EQ(quads.size(), 1u);
        const DrawQuad& q = quads[0];
        Vec2 c = center(q);
        EXPECT_NEAR(c.x, 200, 1.01);
        EXPECT_NEAR(c.y, 100, 1.01);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q.corners[i].x - c.x, row.corners[i].x, 1e-3) << "corner " << i;
            EXPECT_NEAR(q.corners[i].y - c.y, row.corners[i].y, 1e-3) << "corner " << i;
        }
        // A green of 0.5 is 127.5 on the scale of 255 and rounds to 128. The particle's own alpha
        // is 1, so the quad's alpha equals the node's opacity.
        EXPECT_EQ(q.color, (eng::Color4B{255, 128, 0, row.opacity}));
        EXPECT_EQ(q.blend, eng::BlendFunc::additive());
        EXPECT_EQ(q.picture, director().pictures().lookup("b.png"));
        ps->removeFromParent();
    }
}

// Size and colour are blended by the share of life that has passed. Halfway, 10 and 30 give a size
// of 20, and a red or alpha going from 1 to 0 gives about 128.
TEST_F(ParticlesTest, ColourAndSizeMoveLinearlyOverLife) {
    ParticleSystem* ps = add("fade.plist",
                             base({{"maxParticles", "1"},
                                   {"particleLifespan", "1"},
                                   {"startParticleSize", "10"},
                                   {"finishParticleSize", "30"},
                                   {"startColorRed", "1"},
                                   {"finishColorRed", "0"},
                                   {"startColorAlpha", "1"},
                                   {"finishColorAlpha", "0"}}),
                             {500, 500});
    // Creates the particle, so that the 30 frames after it are all ageing: 0.5 s of a life of 1 s.
    frames(1);
    frames(30);  // half its life
    std::vector<DrawQuad> q = quadsOf(ps);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].corners[1].x - q[0].corners[0].x, 20, 0.05);
    EXPECT_NEAR(q[0].color.r, 128, 1);
    EXPECT_NEAR(q[0].color.a, 128, 1);
}

// Living particles keep their place in the scene when the node moves; only those born later start
// at the new position. Without speed or gravity they stand still, so each one can be matched to
// one of the two places.
TEST_F(ParticlesTest, MovingTheEmitterLeavesLiveParticlesWhereTheyAre) {
    ParticleSystem* ps = add("trail.plist", base({{"emissionRate", "60"}}), {100, 100});
    frames(10);
    size_t before = ps->particleCount();
    ASSERT_GT(before, 5u);
    ps->setPosition(600, 400);
    frames(10);
    size_t atOld = 0, atNew = 0;
    for (const DrawQuad& q : quadsOf(ps)) {
        Vec2 c = center(q);
        if ((c - Vec2(100, 100)).length() < 1e-3) ++atOld;
        if ((c - Vec2(600, 400)).length() < 1e-3) ++atNew;
    }
    // Nobody dies within 20 frames, so all the earlier particles must still be at the old place.
    // The next check rules out particles anywhere between the two places.
    EXPECT_EQ(atOld, before);
    EXPECT_EQ(atOld + atNew, ps->particleCount());
    EXPECT_GT(atNew, 5u);
}

TEST_F(ParticlesTest, FinishedSystemGoesQuietAndCanRestart) {
    // The scheduler's size shows whether the system is being updated: it takes one entry while it
    // works and must give it back when it is done.
    size_t timersBefore = director().scheduler().size();
    ParticleSystem* ps =
        add("burst.plist", base({{"duration", "0.5"}, {"particleLifespan", "0.25"}, {"emissionRate", "40"}}),
            {300, 300});
    EXPECT_EQ(director().scheduler().size(), timersBefore + 1);
    frames(30);
    EXPECT_TRUE(ps->isActive());
    EXPECT_GT(ps->particleCount(), 0u);
    frames(30);  // emission over at 0.5 s, the last particles gone by 0.75 s
    EXPECT_FALSE(ps->isActive());
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_TRUE(quadsOf(ps).empty());
    EXPECT_EQ(director().scheduler().size(), timersBefore);
    // Finishing does not take the node out of its scene; it stays there, quiet, and can be started
    // again.
    EXPECT_EQ(ps->getParent(), scene());

    // The restart must put the system back on the scheduler as well, or no particles would appear
    // in the frames below.
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    frames(10);
    EXPECT_GT(ps->particleCount(), 0u);

    // Ends the emission early. The 20 frames that follow, about 0.33 s, outlast the 0.25 s life of
    // the particles already born, after which the system must leave the scheduler again.
    ps->stopSystem();
    frames(20);
    EXPECT_FALSE(ps->isActive());
    EXPECT_EQ(director().scheduler().size(), timersBefore);
}

TEST_F(ParticlesTest, CountNeverExceedsTheCap) {
    // Ten slots and a rate that would fill a hundred.
    ParticleSystem* ps = add("cap.plist",
                             base({{"maxParticles", "10"},
                                   {"particleLifespan", "0.5"},
                                   {"emissionRate", "200"},
                                   {"duration", "-1"}}),
                             {300, 300});
    // The cap is checked after each frame, because a count that goes over it for a moment would be
    // missed at the end. Two seconds are four lifetimes, so slots are freed and used again during
    // the run.
    for (int i = 0; i < 120; ++i) {
        frames(1);
        ASSERT_LE(ps->particleCount(), 10u);
    }
    EXPECT_EQ(ps->particleCount(), 10u);
}

// The texture is looked for in order: the named picture file, then the picture embedded in the
// particle file, then none at all. In the last case the picture id is -1 and the particles are
// drawn as solid squares.
TEST_F(ParticlesTest, TextureSources) {
    enginetest::writePng(m_dir + "/tiny.png", 2, 2);
    const std::string png = readBinary(m_dir + "/tiny.png");
    writeFile("broken.png", "not a picture");
    struct Row {
        const char* name;
        std::string fileName;
        std::string data;
        const char* picture;  // name of the picture used, or null for solid squares
        std::vector<std::string>
            inLog;  // all in the one log line ("$file" is the particle file); empty: none
    };
    // An embedded picture is named after its particle file, and file names are numbered by row, so
    // adding a row above those with "#embedded" changes the names they must expect. A missing file
    // with a usable embedded picture logs nothing, but an unreadable one does. The last row
    // unpacks to 17 MiB of zeros, just over the limit of 16 MiB.
    const std::vector<Row> rows = {
        {"file found", "a.png", base64(gzip(png)), "a.png", {}},
        {"file missing, embedded used", "gone.png", base64(gzip(png)), "fx1.plist#embedded", {}},
        {"no file name, embedded used", "", base64(gzip(png)), "fx2.plist#embedded", {}},
        {"file unreadable, embedded used",
         "broken.png",
         base64(gzip(png)),
         "fx3.plist#embedded",
         {"broken.png"}},
        {"nothing at all", "", "", nullptr, {"$file", "no texture"}},
        {"file missing, nothing embedded", "gone.png", "", nullptr, {"$file", "gone.png"}},
        {"not base64", "", "@@@@", nullptr, {"$file", "base64"}},
        {"not gzip", "", base64("plain bytes"), nullptr, {"$file", "gzip"}},
        {"truncated gzip", "", base64(gzip(png).substr(0, 20)), nullptr, {"$file", "gzip"}},
        {"gzip of something else", "", base64(gzip("hello")), nullptr, {"$file", "not an image"}},
        {"bomb", "", base64(gzip(std::string(17u << 20, '\0'))), nullptr, {"$file", "16 MiB"}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // Cleared before the system is created, since the texture messages are written from that
        // point on.
        engine().log().clear();
        // The empty texture name keeps base() from adding a texture key of its own, so the two
        // lines below decide what the file contains.
        std::string body = base({{"maxParticles", "5"}}, "");
        if (!row.fileName.empty()) body += "<key>textureFileName</key><string>" + row.fileName + "</string>";
        if (!row.data.empty()) body += "<key>textureImageData</key><string>" + row.data + "</string>";
        std::string file = "fx" + std::to_string(i) + ".plist";
        ParticleSystem* ps = add(file, body, {500, 500});
        frames(2);
        std::vector<DrawQuad> quads = quadsOf(ps);
        ASSERT_FALSE(quads.empty()) << "the system runs whatever its picture";
        if (row.picture) {
            ASSERT_GE(ps->pictureId(), 0);
            const eng::PictureInfo& info = director().pictures().info(ps->pictureId());
            EXPECT_EQ(info.name, row.picture);
            EXPECT_TRUE(info.ok);
            // For an embedded picture the stored bytes must equal the original PNG, which shows
            // that base64 with line breaks and gzip were both undone without loss.
            if (std::string(row.picture).find("#embedded") != std::string::npos) {
                EXPECT_EQ(info.width, 2);
                EXPECT_EQ(info.height, 2);
                EXPECT_EQ(info.bytes, png);
            }
        } else {
            EXPECT_EQ(ps->pictureId(), -1);
        }
        EXPECT_EQ(quads[0].picture, ps->pictureId());
        if (row.inLog.empty()) {
            EXPECT_TRUE(engine().log().lines().empty());
        } else {
            ASSERT_EQ(engine().log().lines().size(), 1u);
            const std::string& line = engine().log().lines()[0];
            // The marker "$file" stands for the particle file's name, which is known only inside
            // the loop.
            for (const std::string& piece : row.inLog)
                EXPECT_NE(line.find(piece == "$file" ? file : piece), std::string::npos) << line;
        }
        ps->removeFromParent();
    }
}

// create() returns a system even for a file it cannot use, so callers need no null check. Such a
// system has no particles and draws nothing, but it keeps the file name it was asked for.
TEST_F(ParticlesTest, BadFileGivesOneLogLineAndAnEmptySystem) {
    struct Row {
        const char* name;
        const char* file;
        const char* text;  // null: no such file
        const char* inLog;
    };
    const std::vector<Row> rows = {
        {"missing", "nope.plist", nullptr, "not found"},
        {"not XML", "junk.plist", "\x89PNG\r\n not a plist", "not XML"},
        {"bad number", "nan.plist",
         "<plist><dict><key>maxParticles</key><real>10</real><key>particleLifespan</key><real>nan</real>"
         "</dict></plist>",
         "particleLifespan"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        engine().log().clear();
        if (row.text) writeFile(row.file, row.text);
        ParticleSystem* ps = ParticleSystem::create(row.file);
        ASSERT_NE(ps, nullptr);
        scene()->addChild(ps);
        // Asking for a restart must neither wake a system that has no usable file nor add a second
        // log line.
        ps->resetSystem();
        frames(30);
        EXPECT_EQ(ps->particleCount(), 0u);
        EXPECT_FALSE(ps->isActive());
        EXPECT_TRUE(quadsOf(ps).empty());
        EXPECT_EQ(ps->fileName(), row.file);
        ASSERT_EQ(engine().log().lines().size(), 1u);
        const std::string& line = engine().log().lines()[0];
        EXPECT_NE(line.find(row.file), std::string::npos) << line;
        EXPECT_NE(line.find(row.inLog), std::string::npos) << line;
    }
}

TEST_F(ParticlesTest, AHugeParticleIsDrawnAtTheLargestSizeAndTheFileNamed) {
    // Once, a particle this big took gigabytes to draw with the software renderer.
    ParticleSystem* ps = add("giant.plist", base({{"maxParticles", "3"}, {"startParticleSize", "100000"}}),
                             {500, 400});
    frames(2);
    // The size is clamped when the file is read, so the quad itself is 2048 wide. The log line
    // must let the reader find the setting: it names the file, the key, the value given and the
    // value used.
    std::vector<DrawQuad> quads = quadsOf(ps);
    ASSERT_FALSE(quads.empty());
    EXPECT_NEAR(quads[0].corners[1].x - quads[0].corners[0].x, 2048, 1e-3);
    ASSERT_EQ(engine().log().lines().size(), 1u);
    const std::string& line = engine().log().lines()[0];
    for (const char* piece : {"giant.plist", "startParticleSize", "100000", "2048"})
        EXPECT_NE(line.find(piece), std::string::npos) << line;
}

// The engine keeps the result for each particle file name, failures included. Later systems share
// the parsed settings and the embedded picture.
TEST_F(ParticlesTest, AFileIsReadParsedAndLoggedOncePerEngine) {
    enginetest::writePng(m_dir + "/tiny.png", 2, 2);
    const std::string embedded =
        "<key>textureImageData</key><string>" + base64(gzip(readBinary(m_dir + "/tiny.png"))) + "</string>";
    writeFile("burst.plist", plist(base({{"maxParticles", "4"}}, "") + embedded));
    writeFile("bad.plist", "not a plist");
    engine().log().clear();
    ParticleSystem* first = ParticleSystem::create("burst.plist");
    // Counted once the first system has brought in its embedded picture; the second system must
    // not raise the number.
    const size_t pictures = director().pictures().count();
    // What is on disk now is not read again: a reward burst makes a system of the same file each time.
    writeFile("burst.plist", plist(base({{"maxParticles", "9"}}, "")));
    ParticleSystem* second = ParticleSystem::create("burst.plist");
    // Still 4 and not the 9 now on disk, which proves that the file was not read again.
    EXPECT_EQ(second->config().maxParticles, 4);
    EXPECT_EQ(second->pictureId(), first->pictureId()) << "the embedded picture is decoded once";
    EXPECT_EQ(director().pictures().count(), pictures);
    // Three requests for a file that cannot be parsed must leave a single line between them.
    for (int i = 0; i < 3; ++i) ParticleSystem::create("bad.plist");
    size_t badLines = 0;
    for (const std::string& l : engine().log().lines()) badLines += l.find("bad.plist") != std::string::npos;
    EXPECT_EQ(badLines, 1u);
    // One entry for burst.plist and one for bad.plist: a file that failed is remembered too, and
    // that keeps its message from being repeated.
    EXPECT_EQ(director().particleFiles().size(), 2u);
}

// With the same seed and the same calls, random starting values must repeat exactly. Two systems
// made from one file in the same engine must still differ, so they cannot each begin from the seed
// afresh.
TEST_F(ParticlesTest, SameEngineSeedSameEffect) {
    const std::string body = base({{"angleVariance", "180"},
                                   {"speed", "50"},
                                   {"speedVariance", "40"},
                                   {"sourcePositionVariancex", "20"},
                                   {"startParticleSizeVariance", "4"}});
    // Each run builds a fresh engine, as a new process would.
    auto run = [&](uint64_t seed) {
        // Frees the previous engine before the next is made, so a run cannot draw on random state
        // or files kept by the last one.
        m_engine.reset();
        eng::headless::HeadlessEngine::Options o;
        o.settingsFolder = storeDir();
        o.assetFolders = {assetDir()};
        o.seed = seed;
        m_engine = std::make_unique<eng::headless::HeadlessEngine>(o);
        eng::Scene* s = eng::Scene::create();
        director().runWithScene(s);
        frames(1);
        writeFile("spray.plist", plist(body));
        ParticleSystem* a = ParticleSystem::create("spray.plist");
        ParticleSystem* b = ParticleSystem::create("spray.plist");
        s->addChild(a);
        s->addChild(b);
        frames(20);
        std::vector<float> out;
        // Three coordinates of each quad are enough to show a difference in place or size. The
        // systems are written in the order they were created, each followed by the separator.
        for (const ParticleSystem* ps : {a, b}) {
            for (const DrawQuad& q : quadsOf(ps))
                out.insert(out.end(), {q.corners[0].x, q.corners[0].y, q.corners[2].x});
            out.push_back(-1e9f);  // separates the two systems
        }
        return out;
    };
    std::vector<float> first = run(7), again = run(7), other = run(8);
    // An exact match is right here, because both runs do the same arithmetic on the same numbers.
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // Two bursts of one file in one run differ.
    auto split = std::find(first.begin(), first.end(), -1e9f);
    // The list is system a, separator, system b, separator. The first range stops at the first
    // separator; the second starts after it and leaves out the closing one, so just the
    // coordinates are compared.
    EXPECT_NE(std::vector<float>(first.begin(), split), std::vector<float>(split + 1, first.end() - 1));
}

}  // namespace
