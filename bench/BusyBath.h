// The bath at its busiest, for measuring drawing: all 41 bubbles pulsing on the baby, all 41 drops
// beside them, and three 300-particle bursts going off at the body at once.
#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "activities/Level_1_Bath_view.h"
#include "harness/GameHarness.h"

namespace bench {

// The placeholder pack's bursts hold at most 150 particles; the busiest bath of the real pack has
// three of 300. This writes a 300-particle burst that runs until stopped, after the pack's yanhua.
inline bool writeBusyBurst(const std::string& packFolder, const std::string& folder) {
    std::ifstream in(packFolder + "/yanhua.plist");
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    auto set = [&s](const std::string& key, const std::string& value) {
        std::regex re("(<key>" + key + "</key>\\s*)<(real|integer)>[^<]*</(real|integer)>");
        s = std::regex_replace(s, re, "$1<real>" + value + "</real>");
    };
    set("maxParticles", "300");
    set("duration", "-1");
    set("emissionRate", "400");
    std::ofstream(folder + "/busy_burst.plist") << s;
    return true;
}

// Runs the bath in `game` and brings it to its busiest moment; null when the bath did not start.
// `extraFolder` must be the first asset folder of the game and hold busy_burst.plist.
inline Level_1_Bath_view* busyBath(test::GameHarness& game) {
    game.director().replaceScene(Level_1_Bath_view::createScene());
    game.advance(3.0);  // past the opening animations
    auto* bath = game.screen<Level_1_Bath_view>();
    if (!bath) return nullptr;
    const float m = bath->m;
    for (int i = 1; i <= Level_1_Bath_view::kFoamCount; ++i) {
        eng::Sprite* bubble = bath->image_foam_[i];
        bubble->setScale(m);
        bubble->runAction(eng::RepeatForever::create(
            eng::Sequence::create({eng::ScaleTo::create(0.5f, 0.95f * m), eng::ScaleTo::create(0.5f, m)})));
        // The drops stand a little apart from the bubbles, as they do while the shower rinses.
        eng::Sprite* drop = bath->water_drop[i];
        drop->setScale(m);
        drop->setPosition(drop->getPosition() + eng::Vec2(18 * bath->sx, -14 * bath->sy));
    }
    const eng::Vec2 at = bath->body->getPosition();
    for (int k = 0; k < 3; ++k) {
        eng::ParticleSystem* burst = eng::ParticleSystem::create("busy_burst.plist");
        burst->setScale(bath->sx, bath->sy);
        burst->setPosition(at + eng::Vec2(static_cast<float>(k - 1) * 90 * bath->sx, 0));
        bath->addChild(burst, 100);
    }
    game.advance(2.0);  // the bursts fill up
    for (eng::Node* n : bath->getChildren())
        if (auto* p = dynamic_cast<eng::ParticleSystem*>(n); p && p->fileName() == "busy_burst.plist" &&
                                                             p->particleCount() < 250)
            return nullptr;
    return bath;
}

}  // namespace bench
