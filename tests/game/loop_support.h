// Small helpers shared by the panel, bath and level-screen tests.
#pragma once

#include <string>

#include "activities/Level_1_Bath_view.h"
#include "engine/Engine.h"
#include "harness/GameHarness.h"

namespace looptest {

// Options for a game whose store was left at "level_open" = `levelOpen` by earlier runs, on `frame`.
inline test::GameHarness::Options storeAtLevel(int levelOpen, eng::Size frame = {1024, 768}) {
    test::GameHarness::Options o;
    o.frame = frame;
    o.keys = {{"temp", 1}, {"level_open", levelOpen}, {"chack_lock_level", 2}};
    return o;
}

// The window position of a node's centre (where a finger would tap it).
inline eng::Vec2 centreOf(const eng::Node* node) {
    eng::Size s = node->getContentSize();
    return node->convertToWorldSpace({s.width / 2, s.height / 2});
}

// A node's bounding box in window coordinates.
inline eng::Rect worldBox(const eng::Node* node) {
    const eng::Node* parent = node->getParent();
    return parent ? parent->nodeToWorldTransform().applyToRect(node->getBoundingBox())
                  : node->getBoundingBox();
}

// Taps a node at its centre.
inline void tapNode(test::GameHarness& game, const eng::Node* node) {
    eng::Vec2 p = centreOf(node);
    game.tap(p.x, p.y);
}

// Runs `scene` at once in place of whatever runs, and lets one frame pass.
inline void show(test::GameHarness& game, eng::Scene* scene) {
    game.director().replaceScene(scene);
    game.frames(1);
}

// Number of effects played with `file` among the recorded audio calls from index `from` on.
inline size_t effectsSince(test::GameHarness& game, size_t from, const std::string& file) {
    const auto& calls = game.audio().calls();
    size_t n = 0;
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].op == "playEffect" && calls[i].file == file) ++n;
    return n;
}

// One bath stroke: picks `tool` up at its centre, passes its hit marker over bubble (or drop) spots
// from..to, and lifts the finger on the last one. The spots are design positions placed by the
// window scales; the markers' offsets from the finger are window units.
inline void bathStroke(test::GameHarness& game, Level_1_Bath_view* bath, eng::Sprite* tool, int from,
                       int to) {
    eng::Vec2 grip = centreOf(tool);
    game.down(grip.x, grip.y);
    eng::Vec2 p = grip;
    for (int i = from; i <= to; ++i) {
        // The soap's and towel's marker sits 50 above the finger, the shower's 30 right and 80 above.
        eng::Vec2 spot = Level_1_Bath_view::foamSpot(i);
        spot = {spot.x * bath->sx, spot.y * bath->sy};
        p = tool == bath->shower ? spot - eng::Vec2(30, 80) : spot - eng::Vec2(0, 50);
        game.move(p.x, p.y);
    }
    game.up(p.x, p.y);
}

}  // namespace looptest
