// Every activity at its busiest natural moment, for the benchmarks: each tool's hint pulse running,
// each tool's own effect running, and reward bursts in flight, kept going by `tick` every frame.
#pragma once

#include <vector>

#include "BusyBath.h"
#include "activities/DressupActivity.h"
#include "activities/Level_2_Care_view.h"
#include "activities/Level_3_Dressup_View.h"
#include "activities/Level_4_Eatting_View.h"
#include "activities/Level_5_PlayGround_view.h"
#include "activities/Level_6_Cleaning_view.h"
#include "activities/Level_7_Dressup_Sleeping_view.h"
#include "activities/RewardBurst.h"

namespace bench {

// Keeps bursts going off at an activity's burst spot, as a child finishing one task after another
// would: a new one every third of a second, about three in flight.
class Bursts {
public:
    explicit Bursts(ActivityScene* scene, eng::Vec2 at) : m_scene(scene), m_at(at) {}
    void tick() {
        if (m_frame++ % 20 != 0) return;
        // Finished bursts stay in the scene (as the game leaves them); these go, so that a long
        // run measures the same moment throughout.
        for (size_t i = 0; i < m_live.size();) {
            if (m_live[i]->isActive()) {
                ++i;
                continue;
            }
            m_live[i]->removeFromParent();
            m_live.erase(m_live.begin() + static_cast<std::ptrdiff_t>(i));
        }
        m_live.push_back(playRewardBurst(m_scene, m_at, false));
    }

private:
    ActivityScene* m_scene;
    eng::Vec2 m_at;
    unsigned m_frame = 0;
    std::vector<eng::ParticleSystem*> m_live;
};

// Starts every tool's hint pulse.
inline void pulseAll(ActivityScene* scene, const std::vector<eng::Node*>& tools) {
    for (eng::Node* t : tools)
        if (t) scene->tool_effect(t);
}

// Runs `Screen` in `game`, brings it to its busiest moment and returns the bursts that keep it
// there; the scene is null when it did not start.
template <class Screen>
Bursts busyActivity(test::GameHarness& game, Screen*& screen) {
    game.director().replaceScene(Screen::createScene());
    game.advance(3.0);  // past the opening animations
    screen = game.screen<Screen>();
    if (!screen) return Bursts(nullptr, {});
    eng::Vec2 at{512 * screen->sx, 384 * screen->sy};
    if constexpr (std::is_same_v<Screen, Level_1_Bath_view>) {
        for (int i = 1; i <= Level_1_Bath_view::kFoamCount; ++i) {
            screen->image_foam_[i]->setScale(screen->m);
            screen->water_drop[i]->setScale(screen->m);
        }
        // The shower in the hand, spraying over the baby.
        screen->shower_spray->setPosition(screen->body->getPosition() + eng::Vec2(60, 140));
        pulseAll(screen, {screen->soap, screen->shower, screen->towel});
        at = screen->body->getPosition();
    } else if constexpr (std::is_same_v<Screen, Level_2_Care_view>) {
        for (eng::Sprite* s : screen->pimple)
            if (s) s->setVisible(true);
        for (eng::Sprite* s : screen->cream_dot)
            if (s) s->setVisible(true);
        pulseAll(screen, {screen->tissue_box, screen->cream, screen->powder, screen->clean_nappy});
        at = screen->body->getPosition();
    } else if constexpr (std::is_base_of_v<DressupActivity, Screen>) {
        std::vector<eng::Node*> tools(std::begin(screen->tool_button), std::end(screen->tool_button));
        pulseAll(screen, tools);
    } else if constexpr (std::is_same_v<Screen, Level_4_Eatting_View>) {
        pulseAll(screen, {screen->spoon_table, screen->milk_table, screen->juice_table});
        at = screen->lips->getPosition();
    } else if constexpr (std::is_same_v<Screen, Level_5_PlayGround_view>) {
        pulseAll(screen, {screen->image_toy_ball, screen->image_toy_truck, screen->image_toy_piramid});
        at = screen->body->getPosition();
    } else if constexpr (std::is_same_v<Screen, Level_6_Cleaning_view>) {
        pulseAll(screen, {screen->mop});
    }
    Bursts bursts(screen, at);
    for (int i = 0; i < 90; ++i) {  // until three bursts are in flight
        bursts.tick();
        game.frames(1);
    }
    return bursts;
}

}  // namespace bench
