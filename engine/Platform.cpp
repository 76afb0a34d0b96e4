/*
 * Forwards static calls to the current director's host and logs those that fail, and runs the
 * random generator whose four state words are filled by seeding and changed by each draw.
 */
#include "engine/Platform.h"

#include "engine/Director.h"
#include "engine/Log.h"

namespace eng {

bool callHostStatic(const std::string& classPath, const std::string& method, const std::string& signature) {
    Director* d = Director::get();
    bool found = d && d->host().callStatic(classPath, method, signature);
    if (!found) {
        log("host bridge: static method %s%s not found in %s", method.c_str(), signature.c_str(),
            classPath.c_str());
    }
    return found;
}

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// Needs k from 1 to 31, since a shift by 32 is undefined.
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::reseed(uint64_t seed) {
    uint64_t x = seed;
    for (int i = 0; i < 4; i += 2) {
        uint64_t v = splitmix(x);
        m_s[i] = static_cast<uint32_t>(v);
        m_s[i + 1] = static_cast<uint32_t>(v >> 32);
    }
    // With all four words zero, the shifts, XORs and rotates in next() would yield zero for ever,
    // so one bit is forced on.
    if ((m_s[0] | m_s[1] | m_s[2] | m_s[3]) == 0) m_s[0] = 1;
}

uint32_t Random::next() {
    uint32_t result = rotl(m_s[1] * 5, 7) * 9;
    uint32_t t = m_s[1] << 9;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = rotl(m_s[3], 11);
    return result;
}

}  // namespace eng
