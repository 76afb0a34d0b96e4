/*
 * Rewards the player with sounds and a particle burst on the given parent. A single random number
 * selects a table row, so picture and praise sound belong together even though only the picture is
 * certain to be used.
 */
#include "activities/RewardBurst.h"

namespace {
const BurstChoice kBursts[5] = {
    {"yanhua.plist", "I like it.mp3"},       {"dress.plist", "good.mp3"},
    {"ExplodingRing.plist", "nice.mp3"},     {"ExplodingRing.plist", "nice1.mp3"},
    {"Tool_Completion.plist", "owsome.mp3"},
};
}  // namespace

const BurstChoice& burstChoice(int k) {
    // Rows count from 1: k = 5 reads entry 4, while 0 or 6 falls back to entry 0.
    return kBursts[k >= 1 && k <= 5 ? k - 1 : 0];
}

eng::ParticleSystem* playRewardBurst(eng::Node* parent, eng::Vec2 at, bool praise) {
    eng::Director* director = eng::Director::get();
    auto& audio = director->audio();
    // Has to precede the glitter sound, which it would otherwise cut off.
    audio.stopAllEffects();
    audio.playEffect("spa_glitter.mp3");
    int k = static_cast<int>(director->random().next() % 5u) + 1;
    const BurstChoice& row = burstChoice(k);
    eng::ParticleSystem* burst = eng::ParticleSystem::create(row.particle);
    if (praise) audio.playEffect(row.praise);
    eng::Size win = director->getWinSize();
    burst->setScale(win.width / 1024.0f, win.height / 768.0f);
    burst->setPosition(at);
    parent->addChild(burst, 100);
    return burst;
}
