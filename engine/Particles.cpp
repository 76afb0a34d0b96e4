#include "engine/Particles.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>

#include <zlib.h>
#include <pugixml.hpp>

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Files.h"
#include "engine/Log.h"

namespace eng {

namespace {

// Above this a file is taken as damaged rather than as a very busy effect.
constexpr double kMaxParticlesLimit = 10000;
// No sane effect needs a number this large; bigger ones would overflow positions to infinity.
constexpr double kMagnitudeLimit = 1e7;
// Gunzipped embedded pictures are small; a bigger result is a damaged or hostile file.
constexpr size_t kMaxEmbeddedBytes = 16u << 20;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// How far the keys that decide what a particle costs to draw may go. Beyond these an effect would
// cover many windows, leave the window within a frame, or outlast any scene.
constexpr double kMaxDrawnSize = 2048;       // points across
constexpr double kMaxSpeed = 10000;          // points per second
constexpr double kMaxSeconds = 3600;         // durations and lives
constexpr double kMaxRate = 100000;          // particles per second
struct ClampedKey {
    std::string_view key;
    double limit;  // the value is kept within [-limit, limit]
};
constexpr ClampedKey kClampedKeys[] = {
    {"maxParticles", kMaxParticlesLimit},
    {"emissionRate", kMaxRate},
    {"duration", kMaxSeconds},
    {"particleLifespan", kMaxSeconds},
    {"particleLifespanVariance", kMaxSeconds},
    {"speed", kMaxSpeed},
    {"speedVariance", kMaxSpeed},
    {"startParticleSize", kMaxDrawnSize},
    {"startParticleSizeVariance", kMaxDrawnSize},
    {"finishParticleSize", kMaxDrawnSize},
    {"finishParticleSizeVariance", kMaxDrawnSize},
};

// A decimal number ("12", "+3", "-3.5", ".25", "1e-3") read the same in every locale. Not
// std::from_chars: the Android toolchain's library has no floating-point form of it.
enum class Real { Ok, NotANumber, OutOfRange };
Real parseReal(std::string_view text, double& out) {
    size_t i = 0;
    auto digits = [&] {
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t whole = digits(), fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = digits();
    }
    if (whole + fraction == 0) return Real::NotANumber;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return Real::NotANumber;
    }
    if (i != text.size()) return Real::NotANumber;
    std::istringstream in{std::string(text[0] == '+' ? text.substr(1) : text)};
    in.imbue(std::locale::classic());
    in >> out;
    // The grammar is sound, so a failed read means a value beyond a double's range.
    if (in.fail() || !std::isfinite(out)) return Real::OutOfRange;
    return Real::Ok;
}

// The number a value element holds; an empty string when it is fine, else what is wrong. Values of
// `limited` keys must also lie within the magnitude limit.
std::string readNumber(const pugi::xml_node& value, double& out, bool limited) {
    std::string_view type = value.name();
    if (type == "true" || type == "false") {
        out = type == "true" ? 1 : 0;
        return {};
    }
    if (type != "real" && type != "integer") return "is a <" + std::string(type) + ">, not a number";
    std::string_view text = trim(value.text().get());
    Real r = parseReal(text, out);
    if (r == Real::NotANumber) {
        std::string lower(text);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "nan" || lower == "inf" || lower == "-inf" || lower == "infinity" || lower == "-infinity")
            return "is NaN or infinite";
        return "\"" + std::string(value.text().get()) + "\" is not a number";
    }
    if (r == Real::OutOfRange || (limited && std::fabs(out) > kMagnitudeLimit)) return "is out of range";
    return {};
}

bool isBlendFactor(double v) {
    static constexpr double factors[] = {0, 1, 768, 769, 770, 771, 772, 773, 774, 775};
    for (double f : factors)
        if (v == f) return true;
    return false;
}

int decodeBase64Char(unsigned char ch) {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
}

// Editors wrap the embedded data over many lines, so whitespace is skipped; padding ends it.
std::optional<std::string> decodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    bool padded = false;
    for (unsigned char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') continue;
        if (ch == '=') {
            padded = true;
            continue;
        }
        int v = decodeBase64Char(ch);
        if (v < 0 || padded) return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Gunzips `in`; an empty string when it is not complete gzip data, the reason in `error`.
std::string gunzip(const std::string& in, std::string& error) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
        error = "cannot start inflating the embedded picture";
        return {};
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::string out;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (out.size() >= kMaxEmbeddedBytes) {
            error = "embedded picture is larger than 16 MiB unpacked";
            out.clear();
            break;
        }
        size_t have = out.size();
        out.resize(std::min(kMaxEmbeddedBytes, have + std::max<size_t>(64 * 1024, have)));
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        zs.avail_out = static_cast<uInt>(out.size() - have);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(out.size() - zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // input ended before the stream did
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END && error.empty()) {
        error = "embedded picture is not gzip data";
        out.clear();
    }
    return out;
}

uint64_t hashName(const std::string& s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
    return h;
}

// Uniform in [-1, 1), for "x + variance * r".
float spread(Random& r) {
    return static_cast<float>(r.next() >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f);
}

}  // namespace

bool parseParticleConfig(const std::string& text, ParticleConfig& out, std::string& error,
                         std::vector<ParticleClamp>* clamped) {
    out = ParticleConfig{};
    error.clear();
    if (clamped) clamped->clear();
    std::vector<ParticleClamp> clamps;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = std::string("not XML (") + parsed.description() + " at byte " +
                std::to_string(parsed.offset) + ")";
        return false;
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node dict = root.child("dict");
    if (std::strcmp(root.name(), "plist") != 0 || !dict) {
        error = "not a property list (the root is not <plist><dict>)";
        return false;
    }

    ParticleConfig c;
    float* colors[16] = {};
    float* const colorArrays[4] = {c.startColor, c.startColorVar, c.endColor, c.endColorVar};
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 4; ++k) colors[a * 4 + k] = &colorArrays[a][k];
    const struct {
        std::string_view key;
        float* field;
    } floats[] = {
        {"duration", &c.duration},
        {"particleLifespan", &c.life},
        {"particleLifespanVariance", &c.lifeVar},
        {"angle", &c.angle},
        {"angleVariance", &c.angleVar},
        {"sourcePositionVariancex", &c.posVar.x},
        {"sourcePositionVariancey", &c.posVar.y},
        {"speed", &c.speed},
        {"speedVariance", &c.speedVar},
        {"gravityx", &c.gravity.x},
        {"gravityy", &c.gravity.y},
        {"radialAcceleration", &c.radialAccel},
        {"radialAccelVariance", &c.radialAccelVar},
        {"tangentialAcceleration", &c.tangentialAccel},
        {"tangentialAccelVariance", &c.tangentialAccelVar},
        {"maxRadius", &c.maxRadius},
        {"maxRadiusVariance", &c.maxRadiusVar},
        {"minRadius", &c.minRadius},
        {"minRadiusVariance", &c.minRadiusVar},
        {"rotatePerSecond", &c.rotatePerSecond},
        {"rotatePerSecondVariance", &c.rotatePerSecondVar},
        {"startParticleSize", &c.startSize},
        {"startParticleSizeVariance", &c.startSizeVar},
        {"finishParticleSize", &c.endSize},
        {"finishParticleSizeVariance", &c.endSizeVar},
        {"rotationStart", &c.startSpin},
        {"rotationStartVariance", &c.startSpinVar},
        {"rotationEnd", &c.endSpin},
        {"rotationEndVariance", &c.endSpinVar},
        {"startColorRed", colors[0]},
        {"startColorGreen", colors[1]},
        {"startColorBlue", colors[2]},
        {"startColorAlpha", colors[3]},
        {"startColorVarianceRed", colors[4]},
        {"startColorVarianceGreen", colors[5]},
        {"startColorVarianceBlue", colors[6]},
        {"startColorVarianceAlpha", colors[7]},
        {"finishColorRed", colors[8]},
        {"finishColorGreen", colors[9]},
        {"finishColorBlue", colors[10]},
        {"finishColorAlpha", colors[11]},
        {"finishColorVarianceRed", colors[12]},
        {"finishColorVarianceGreen", colors[13]},
        {"finishColorVarianceBlue", colors[14]},
        {"finishColorVarianceAlpha", colors[15]},
    };
    // Keys that need checks beyond "a finite number" are read as doubles first.
    double maxParticles = 0, emitterType = 0, rotationIsDir = 0, rate = 0;
    double blendSrc = c.blend.src, blendDst = c.blend.dst;
    bool hasRate = false;
    const struct {
        std::string_view key;
        double* field;
    } doubles[] = {
        {"maxParticles", &maxParticles}, {"emitterType", &emitterType},  {"rotationIsDir", &rotationIsDir},
        {"emissionRate", &rate},         {"blendFuncSource", &blendSrc}, {"blendFuncDestination", &blendDst},
    };

    for (pugi::xml_node key = dict.first_child(); key; key = key.next_sibling()) {
        if (key.type() != pugi::node_element || std::strcmp(key.name(), "key") != 0) continue;
        std::string_view name = trim(key.text().get());
        pugi::xml_node value = key.next_sibling();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        if (!value || std::strcmp(value.name(), "key") == 0) {
            error = "key \"" + std::string(name) + "\" has no value";
            return false;
        }
        key = value;

        if (name == "textureFileName") {
            c.textureFileName = trim(value.text().get());
            continue;
        }
        if (name == "textureImageData") {
            c.textureImageData = value.text().get();
            continue;
        }
        float* f = nullptr;
        double* d = nullptr;
        for (const auto& e : floats)
            if (e.key == name) f = e.field;
        for (const auto& e : doubles)
            if (e.key == name) d = e.field;
        if (!f && !d) continue;  // a key this loader does not use
        const ClampedKey* range = nullptr;
        for (const auto& k : kClampedKeys)
            if (k.key == name) range = &k;
        double v = 0;
        std::string problem = readNumber(value, v, range == nullptr);
        if (!problem.empty()) {
            error = "key \"" + std::string(name) + "\" " + problem;
            return false;
        }
        if (range && std::fabs(v) > range->limit) {
            double used = std::copysign(range->limit, v);
            clamps.push_back({std::string(name), v, used});
            v = used;
        }
        if (f) *f = static_cast<float>(v);
        if (d) *d = v;
        if (d == &rate) hasRate = true;
    }

    auto bad = [&](const char* key, const char* why) {
        error = std::string("key \"") + key + "\" " + why;
        return false;
    };
    if (maxParticles < 0 || maxParticles > kMaxParticlesLimit || maxParticles != std::floor(maxParticles))
        return bad("maxParticles", "must be a whole number from 0 to 10000");
    if (c.life < 0) return bad("particleLifespan", "is negative");
    if (c.duration < 0 && c.duration != -1) return bad("duration", "must be -1 (forever) or not negative");
    if (hasRate && rate < 0) return bad("emissionRate", "is negative");
    if (emitterType != 0 && emitterType != 1) return bad("emitterType", "must be 0 (gravity) or 1 (radius)");
    if (!isBlendFactor(blendSrc)) return bad("blendFuncSource", "is not a blend factor");
    if (!isBlendFactor(blendDst)) return bad("blendFuncDestination", "is not a blend factor");

    c.maxParticles = static_cast<int>(maxParticles);
    c.emitterType = static_cast<int>(emitterType);
    c.rotationIsDir = rotationIsDir != 0;
    c.blend = {static_cast<uint32_t>(blendSrc), static_cast<uint32_t>(blendDst)};
    if (hasRate)
        c.emissionRate = static_cast<float>(rate);
    else
        c.emissionRate = c.life > 0 ? static_cast<float>(maxParticles / c.life) : 0.0f;
    out = std::move(c);
    if (clamped) *clamped = std::move(clamps);
    return true;
}

// ---- ParticleSystem -------------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(const std::string& file) {
    auto* system = new ParticleSystem();
    system->initWithFile(file);  // a failure leaves an empty system, already logged
    system->autorelease();
    return system;
}

namespace {

// The picture a config names or embeds, as a picture id; -1 (plain squares) with one log line when
// there is none that can be drawn.
int resolveTexture(const ParticleConfig& config, const std::string& file) {
    Director* director = Director::get();
    if (!director) return -1;
    PictureCache& pictures = director->pictures();
    const std::string& name = config.textureFileName;
    // Only ask the cache for files that exist: it logs a miss, and a miss is normal when the
    // picture is embedded.
    bool cacheLogged = false;
    if (!name.empty() && director->files().exists(name)) {
        int id = pictures.lookup(name);
        if (pictures.info(id).ok) return id;
        cacheLogged = true;  // an unreadable picture: the cache said so already
    }
    if (config.textureImageData.empty()) {
        if (name.empty())
            log("particle file \"%s\": no texture named or embedded; drawing squares", file.c_str());
        else if (!cacheLogged)
            log("particle file \"%s\": texture \"%s\" not found, none embedded; drawing squares", file.c_str(),
                name.c_str());
        return -1;
    }
    std::string error;
    std::optional<std::string> packed = decodeBase64(config.textureImageData);
    std::string bytes;
    if (!packed)
        error = "embedded picture is not base64";
    else
        bytes = gunzip(*packed, error);
    if (error.empty() && !measureImage(bytes)) error = "embedded picture is not an image";
    if (!error.empty()) {
        log("particle file \"%s\": %s; drawing squares", file.c_str(), error.c_str());
        return -1;
    }
    return pictures.addEncoded(file + "#embedded", std::move(bytes));
}

}  // namespace

const ParticleFileCache::Entry& ParticleFileCache::get(const std::string& file) {
    if (auto it = m_entries.find(file); it != m_entries.end()) return it->second;
    Entry& e = m_entries[file];
    Director* director = Director::get();
    std::optional<std::string> text = director ? director->files().read(file) : std::nullopt;
    std::string error;
    std::vector<ParticleClamp> clamped;
    if (!text) error = "not found in the asset folders";
    if (!text || !parseParticleConfig(*text, e.config, error, &clamped)) {
        log("particle file \"%s\": %s; the effect stays empty", file.c_str(), error.c_str());
        e = Entry{};
        return e;
    }
    for (const ParticleClamp& c : clamped)
        log("particle file \"%s\": key \"%s\" is %g, beyond what can be drawn; using %g", file.c_str(),
            c.key.c_str(), c.given, c.used);
    e.ok = true;
    e.picture = resolveTexture(e.config, file);
    // The picture cache holds the embedded picture's bytes now; each system need not copy the text.
    std::string().swap(e.config.textureImageData);
    return e;
}

bool ParticleSystem::initWithFile(const std::string& file) {
    Director* director = Director::get();
    if (!director) {
        setUp(ParticleConfig{}, file, -1);
        return false;
    }
    const ParticleFileCache::Entry& e = director->particleFiles().get(file);
    if (!e.ok) {
        setUp(ParticleConfig{}, file, -1);  // already logged
        return false;
    }
    setUp(e.config, file, e.picture);
    return true;
}

bool ParticleSystem::initWithConfig(const ParticleConfig& config, const std::string& name) {
    // A config built in code gets the same range checks a file does.
    bool ok = config.maxParticles >= 0 && config.maxParticles <= kMaxParticlesLimit && config.life >= 0 &&
              std::isfinite(config.life) && std::isfinite(config.emissionRate) && config.emissionRate >= 0 &&
              (config.duration >= 0 || config.duration == -1) &&
              (config.emitterType == 0 || config.emitterType == 1);
    if (!ok) {
        log("particle file \"%s\": settings out of range; the effect stays empty", name.c_str());
        setUp(ParticleConfig{}, name, -1);
        return false;
    }
    setUp(config, name, resolveTexture(config, name));
    return true;
}

void ParticleSystem::setUp(const ParticleConfig& config, const std::string& name, int picture) {
    m_config = config;
    m_file = name;
    m_picture = picture;
    // One draw from the engine's source per system: reproducible for a given engine seed, yet two
    // bursts of the same file differ. The name keeps different files apart even for equal draws.
    Director* director = Director::get();
    uint64_t draw = director ? director->random().next() : 0;
    m_random.reseed(hashName(name) ^ (draw * 0x9E3779B97F4A7C15ull));

    auto n = static_cast<size_t>(std::max(0, config.maxParticles));
    for (auto* v : {&m_p.pos, &m_p.startPos, &m_p.dir}) v->assign(n, Vec2());
    for (auto* v : {&m_p.life, &m_p.radialAccel, &m_p.tangentialAccel, &m_p.angle, &m_p.degreesPerSecond,
                    &m_p.radius, &m_p.deltaRadius, &m_p.size, &m_p.deltaSize, &m_p.spin, &m_p.deltaSpin})
        v->assign(n, 0.0f);
    m_p.color.assign(n * 4, 0.0f);
    m_p.deltaColor.assign(n * 4, 0.0f);
    resetSystem();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    if (m_active) {
        scheduleUpdate();
        m_updating = true;
    }
}

void ParticleSystem::stopSystem() {
    m_emitting = false;
    if (m_count == 0) finish();
}

void ParticleSystem::resetSystem() {
    m_count = 0;
    m_elapsed = 0;
    m_emitCounter = 0;
    // A system that can never hold a particle is finished from the start.
    m_emitting = m_active = m_config.maxParticles > 0;
    if (!m_active) {
        finish();
    } else if (isRunning() && !m_updating) {
        scheduleUpdate();
        m_updating = true;
    }
}

void ParticleSystem::finish() {
    m_active = false;
    m_emitting = false;
    if (m_updating) {
        unscheduleUpdate();
        m_updating = false;
    }
}

void ParticleSystem::emitOne() {
    if (m_count >= m_p.life.size()) return;
    const ParticleConfig& c = m_config;
    size_t i = m_count++;
    auto vary = [this](float value, float variance) { return value + variance * spread(m_random); };

    float life = std::max(0.0f, vary(c.life, c.lifeVar));
    float perSecond = life > 0 ? 1.0f / life : 0.0f;  // a zero life dies at the next step
    m_p.life[i] = life;
    // Where the emitter is in the parent's space now; the particle stays anchored there.
    m_p.startPos[i] = nodeToParentTransform().apply({0, 0});
    Vec2 offset(c.posVar.x * spread(m_random), c.posVar.y * spread(m_random));

    for (size_t k = 0; k < 4; ++k) {
        float start = clamp01(vary(c.startColor[k], c.startColorVar[k]));
        float end = clamp01(vary(c.endColor[k], c.endColorVar[k]));
        m_p.color[i * 4 + k] = start;
        m_p.deltaColor[i * 4 + k] = (end - start) * perSecond;
    }
    float startSize = std::max(0.0f, vary(c.startSize, c.startSizeVar));
    float endSize = c.endSize == -1 ? startSize : std::max(0.0f, vary(c.endSize, c.endSizeVar));
    m_p.size[i] = startSize;
    m_p.deltaSize[i] = (endSize - startSize) * perSecond;
    float startSpin = vary(c.startSpin, c.startSpinVar);
    float endSpin = vary(c.endSpin, c.endSpinVar);
    m_p.spin[i] = startSpin;
    m_p.deltaSpin[i] = (endSpin - startSpin) * perSecond;

    float angle = vary(c.angle, c.angleVar) * kDegToRad;
    if (c.emitterType == 0) {
        float speed = vary(c.speed, c.speedVar);
        m_p.pos[i] = offset;
        m_p.dir[i] = Vec2(std::cos(angle), std::sin(angle)) * speed;
        m_p.radialAccel[i] = vary(c.radialAccel, c.radialAccelVar);
        m_p.tangentialAccel[i] = vary(c.tangentialAccel, c.tangentialAccelVar);
        if (c.rotationIsDir) {
            Vec2 d = m_p.dir[i];
            float heading = (d.x != 0 || d.y != 0) ? std::atan2(d.y, d.x) : angle;
            m_p.spin[i] = -heading / kDegToRad;  // spin turns clockwise, headings counter-clockwise
        }
    } else {
        float startRadius = vary(c.maxRadius, c.maxRadiusVar);
        float endRadius = vary(c.minRadius, c.minRadiusVar);
        m_p.angle[i] = angle;
        m_p.degreesPerSecond[i] =
            vary(c.rotatePerSecond, c.rotatePerSecondVar) * kDegToRad;  // kept in radians
        m_p.radius[i] = startRadius;
        m_p.deltaRadius[i] = (endRadius - startRadius) * perSecond;
        m_p.dir[i] = offset;  // radius mode has no velocity: dir holds the centre of the circle
        m_p.pos[i] = offset + Vec2(std::cos(angle), std::sin(angle)) * startRadius;
    }
}

void ParticleSystem::update(float dt) {
    if (!m_active || !(dt > 0)) return;
    const ParticleConfig& c = m_config;
    const bool gravityMode = c.emitterType == 0;

    // Existing particles first, so a new one is drawn once at its birth state.
    for (size_t i = 0; i < m_count;) {
        m_p.life[i] -= dt;
        if (m_p.life[i] <= 0) {
            size_t last = --m_count;
            if (i != last) {
                m_p.pos[i] = m_p.pos[last];
                m_p.startPos[i] = m_p.startPos[last];
                m_p.dir[i] = m_p.dir[last];
                for (auto* v :
                     {&m_p.life, &m_p.radialAccel, &m_p.tangentialAccel, &m_p.angle, &m_p.degreesPerSecond,
                      &m_p.radius, &m_p.deltaRadius, &m_p.size, &m_p.deltaSize, &m_p.spin, &m_p.deltaSpin})
                    (*v)[i] = (*v)[last];
                for (size_t k = 0; k < 4; ++k) {
                    m_p.color[i * 4 + k] = m_p.color[last * 4 + k];
                    m_p.deltaColor[i * 4 + k] = m_p.deltaColor[last * 4 + k];
                }
            }
            continue;
        }
        if (gravityMode) {
            Vec2 p = m_p.pos[i];
            float len = p.length();
            Vec2 radial = len > 0 ? p * (1.0f / len) : Vec2();
            Vec2 tangential(-radial.y, radial.x);  // counter-clockwise around the birth point
            Vec2 accel = radial * m_p.radialAccel[i] + tangential * m_p.tangentialAccel[i] + c.gravity;
            m_p.dir[i] += accel * dt;
            m_p.pos[i] += m_p.dir[i] * dt;
            if (c.rotationIsDir) {
                Vec2 d = m_p.dir[i];
                if (d.x != 0 || d.y != 0) m_p.spin[i] = -std::atan2(d.y, d.x) / kDegToRad;
            } else {
                m_p.spin[i] += m_p.deltaSpin[i] * dt;
            }
        } else {
            m_p.angle[i] += m_p.degreesPerSecond[i] * dt;
            m_p.radius[i] += m_p.deltaRadius[i] * dt;
            float a = m_p.angle[i];
            m_p.pos[i] = m_p.dir[i] + Vec2(std::cos(a), std::sin(a)) * m_p.radius[i];
            m_p.spin[i] += m_p.deltaSpin[i] * dt;
        }
        m_p.size[i] = std::max(0.0f, m_p.size[i] + m_p.deltaSize[i] * dt);
        for (size_t k = 0; k < 4; ++k) m_p.color[i * 4 + k] += m_p.deltaColor[i * 4 + k] * dt;
        ++i;
    }

    if (m_emitting) {
        // Emission ends exactly at the duration, so the count does not depend on the frame rate.
        float emitTime = c.duration == -1 ? dt : std::min(dt, std::max(0.0f, c.duration - m_elapsed));
        m_elapsed += dt;
        m_emitCounter += emitTime * c.emissionRate;
        if (m_emitCounter >= 1) {
            float whole = std::floor(m_emitCounter);
            size_t room = m_p.life.size() - m_count;
            size_t n = whole >= static_cast<float>(room) ? room : static_cast<size_t>(whole);
            for (size_t k = 0; k < n; ++k) emitOne();
            // What does not fit is dropped: a full system must not burst once room frees up.
            m_emitCounter -= whole;
        }
        if (c.duration != -1 && m_elapsed >= c.duration) m_emitting = false;
    }
    if (!m_emitting && m_count == 0) finish();
}

void ParticleSystem::draw(DrawList& list, const Affine& world) {
    if (m_count == 0) return;
    // Particles live in the parent's space: undo this node's own transform to reach it, keeping
    // the node's scale and rotation for their shape and motion.
    const Affine& local = nodeToParentTransform();
    if (local.a * local.d - local.b * local.c == 0) return;  // scaled to nothing
    Affine parentWorld = world * local.inverse();
    Vec2 origin(local.tx, local.ty);
    float opacity = static_cast<float>(getOpacity()) / 255.0f;

    DrawQuad q;
    q.picture = m_picture;
    q.blend = m_config.blend;
    q.node = this;
    for (size_t i = 0; i < m_count; ++i) {
        Vec2 drift = m_p.startPos[i] - origin;
        Vec2 center = world.apply(m_p.pos[i]) + Vec2(parentWorld.a * drift.x + parentWorld.c * drift.y,
                                                     parentWorld.b * drift.x + parentWorld.d * drift.y);
        float h = m_p.size[i] * 0.5f;
        float s = 0, co = 1;
        if (m_p.spin[i] != 0) {
            float r = m_p.spin[i] * kDegToRad;
            s = std::sin(r);
            co = std::cos(r);
        }
        // Clockwise turn of the corner offsets, then the node's linear transform.
        static constexpr float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            float x = signs[k][0] * h, y = signs[k][1] * h;
            float rx = x * co + y * s, ry = -x * s + y * co;
            q.corners[k] = center + Vec2(world.a * rx + world.c * ry, world.b * rx + world.d * ry);
        }
        const float* col = &m_p.color[i * 4];
        q.color = {toByte(col[0]), toByte(col[1]), toByte(col[2]), toByte(col[3] * opacity)};
        list.addQuad(q);
    }
}

}  // namespace eng
