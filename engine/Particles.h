// Particle systems loaded from property-list files: gravity and radius emitters.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"
#include "engine/Platform.h"

namespace eng {

// The emitter settings a particle file holds (see the particle file format notes).
struct ParticleConfig {
    int maxParticles = 0;
    float duration = 0;  // -1 runs forever
    float emissionRate = 0;
    float life = 0, lifeVar = 0;
    float angle = 0, angleVar = 0;
    Vec2 posVar;
    int emitterType = 0;  // 0 gravity, 1 radius
    // gravity mode
    float speed = 0, speedVar = 0;
    Vec2 gravity;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    bool rotationIsDir = false;
    // radius mode
    float maxRadius = 0, maxRadiusVar = 0, minRadius = 0, minRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;
    // look
    float startSize = 0, startSizeVar = 0, endSize = 0, endSizeVar = 0;
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    float startColor[4] = {}, startColorVar[4] = {}, endColor[4] = {}, endColorVar[4] = {};
    BlendFunc blend;
    std::string textureFileName;
    std::string textureImageData;  // base64 of a gzip-compressed image
};

// A value a file gave beyond what can be drawn, and the value used instead.
struct ParticleClamp {
    std::string key;
    double given = 0, used = 0;
};

// Parses a particle property list. False with a reason when it is not one or its numbers are bad.
// Sizes, speeds, counts and durations beyond what can be drawn are brought into range; each such
// key is listed in `clamped` when given.
bool parseParticleConfig(const std::string& text, ParticleConfig& out, std::string& error,
                         std::vector<ParticleClamp>* clamped = nullptr);

// Particle files as read, parsed and given their picture, once per file for the engine's life: a
// reward burst does not read and parse its file again, and a bad file is logged once.
class ParticleFileCache {
public:
    struct Entry {
        bool ok = false;
        ParticleConfig config;  // without the embedded picture's text, which lives in the picture cache
        int picture = -1;       // picture id, -1 for plain squares
    };
    // The entry for `file`, read, parsed and logged on first use.
    const Entry& get(const std::string& file);
    size_t size() const { return m_entries.size(); }

private:
    std::unordered_map<std::string, Entry> m_entries;
};

// A particle emitter node. Particles move freely in the parent's space once emitted. A finished
// system stays in the tree and costs nothing per frame.
class ParticleSystem : public Node {
public:
    // Never null: a missing or bad file gives an empty system and one log line naming the file.
    static ParticleSystem* create(const std::string& file);
    bool initWithFile(const std::string& file);
    bool initWithConfig(const ParticleConfig& config, const std::string& name);
    void onEnter() override;
    void update(float dt) override;
    void draw(DrawList& list, const Affine& world) override;
    // Emitting, or particles still alive.
    bool isActive() const { return m_active; }
    size_t particleCount() const { return m_count; }
    void stopSystem();
    void resetSystem();
    const ParticleConfig& config() const { return m_config; }
    const std::string& fileName() const { return m_file; }
    int pictureId() const { return m_picture; }

protected:
    ParticleSystem() = default;
    void emitOne();

    ParticleConfig m_config;
    std::string m_file;
    int m_picture = -1;
    bool m_active = false;
    bool m_updating = false;
    float m_elapsed = 0;
    float m_emitCounter = 0;
    size_t m_count = 0;
    Random m_random;
    // Particles as parallel arrays, sized once to maxParticles.
    struct Arrays {
        std::vector<Vec2> pos, startPos, dir;
        std::vector<float> life, radialAccel, tangentialAccel, angle, degreesPerSecond, radius, deltaRadius;
        std::vector<float> size, deltaSize, spin, deltaSpin;
        std::vector<float> color, deltaColor;  // 4 per particle
    } m_p;

private:
    // Emitting has not stopped (duration not over, stopSystem not called).
    bool m_emitting = false;
    // Takes a checked config and its picture: sizes the particle arrays, seeds m_random, starts emitting.
    void setUp(const ParticleConfig& config, const std::string& name, int picture);
    void finish();
};

}  // namespace eng
