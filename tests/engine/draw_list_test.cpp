// What reaches the draw list: quads that would draw nothing stay out of it.
#include <cmath>
#include <fstream>
#include <string>

#include "TestSupport.h"

using namespace eng;
using enginetest::EngineTest;

namespace {

class DrawListTest : public EngineTest {
protected:
    // Counts the quads that belong to one node in the list left by the latest frame, so a frame
    // has to run after a node changes before the count means anything.
    size_t quadsOf(const Node* n) {
        size_t k = 0;
        for (const DrawQuad& q : director().drawList().quads) k += q.node == n;
        return k;
    }
};

TEST_F(DrawListTest, QuadsThatDrawNothingAreLeftOut) {
    // a.png is 100 x 50; the window is the engine's default 1024 x 768.
    const struct Row {
        const char* what;
        Vec2 position;
        float scale;
        uint8_t opacity;
        BlendFunc blend;
        // The sprite is centred on its position and reaches 50 points sideways and 25 up and down.
        // At x = -50 its right edge lies on 0 and merely touches the window; at -49 one point
        // shows. At y = -26 its top is at -1. The scale of 1e30 gives a width of 1e32, which a
        // float can still hold.
        bool drawn;
    } rows[] = {
        {"plain", {500, 300}, 1, 255, BlendFunc::alpha(), true},
        {"scale 0", {500, 300}, 0, 255, BlendFunc::alpha(), false},
        {"opacity 0", {500, 300}, 1, 0, BlendFunc::alpha(), false},
        {"opacity 0, added", {500, 300}, 1, 0, BlendFunc::additive(), false},
        {"opacity 0, but the colour adds whatever the alpha", {500, 300}, 1, 0, {1, 1}, true},
        {"opacity 1", {500, 300}, 1, 1, BlendFunc::alpha(), true},
        {"parked far right", {120000, 2100}, 1, 255, BlendFunc::alpha(), false},
        {"below the window", {500, -26}, 1, 255, BlendFunc::alpha(), false},
        {"touching the left edge from outside", {-50, 300}, 1, 255, BlendFunc::alpha(), false},
        {"one point inside the left edge", {-49, 300}, 1, 255, BlendFunc::alpha(), true},
        {"half out at the top", {500, 768}, 1, 255, BlendFunc::alpha(), true},
        {"at 1e39 (infinite as a float)", {static_cast<float>(1e39), 300}, 1, 255, BlendFunc::alpha(), false},
        {"scaled past any window, covering it", {500, 300}, 1e30f, 255, BlendFunc::alpha(), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Sprite* s = Sprite::create("a.png");
        s->setPosition(r.position);
        s->setScale(r.scale);
        s->setOpacity(r.opacity);
        s->setBlendFunc(r.blend);
        scene()->addChild(s);
        frames(1);
        EXPECT_EQ(quadsOf(s), r.drawn ? 1u : 0u);
        // The scene may hold the last reference to the sprite, so s is not used after this.
        s->removeFromParent();
    }
}

TEST_F(DrawListTest, ALabelIsNotLeftOutForItsEstimatedBox) {
    // The real text can reach past the estimated box, so only a label that cannot show is left out.
    Label* edge = Label::create("reaches in", 20);
    // With the anchor at the right edge and x = -1, the estimated box ends one point left of the
    // window. A sprite placed like this would be dropped; the label must stay.
    edge->setAnchorPoint({1, 0.5f});
    edge->setPosition(-1, 300);
    Label* hidden = Label::create("hidden", 20);
    hidden->setPosition(500, 300);
    hidden->setOpacity(0);
    scene()->addChild(edge);
    scene()->addChild(hidden);
    frames(1);
    EXPECT_EQ(quadsOf(edge), 1u);
    EXPECT_EQ(quadsOf(hidden), 0u);
    EXPECT_EQ(director().drawList().texts.size(), 1u) << "a label left out leaves no text behind";
}

TEST_F(DrawListTest, AParticleSystemOffTheWindowRunsButDrawsNothing) {
    // There is no speed or gravity, so the particles stay at their emitter: all inside the window
    // for one system, all far outside for the other. In 60 frames a rate of 30 makes about 30
    // particles, below the cap of 50, and a life of 5 s lets none die.
    const std::string body =
        "<plist><dict><key>maxParticles</key><real>50</real><key>particleLifespan</key><real>5</real>"
        "<key>emissionRate</key><real>30</real><key>duration</key><real>-1</real>"
        "<key>startParticleSize</key><real>10</real><key>finishParticleSize</key><real>-1</real>"
        "<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>1</real></dict></plist>";
    std::ofstream(assetDir() + "/spray.plist") << body;
    ParticleSystem* parked = ParticleSystem::create("spray.plist");
    parked->setPosition(123000, 1230);
    ParticleSystem* shown = ParticleSystem::create("spray.plist");
    shown->setPosition(500, 300);
    scene()->addChild(parked);
    scene()->addChild(shown);
    frames(60);
    EXPECT_GT(parked->particleCount(), 20u) << "it still runs, so the game plays the same";
    EXPECT_EQ(parked->particleCount(), shown->particleCount());
    EXPECT_EQ(quadsOf(parked), 0u);
    // Each living particle inside the window gives one quad.
    EXPECT_EQ(quadsOf(shown), shown->particleCount());
}

}  // namespace
