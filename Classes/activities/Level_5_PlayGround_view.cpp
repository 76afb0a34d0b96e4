/*
 * Runs a game of wishes in which one number, stage, decides what a touch may do. onTouchBegan
 * answers a tap on the ball or the truck and moves stage on at once, or it puts the ring of the
 * stage in hand. onTouchMoved carries that ring together with the hit probe and calls stackRing
 * when the probe meets the pole marker; onTouchEnded sends the rings home. Rewards go through
 * burstAt, which keeps the toy's place until the delay is over. The sprites must exist before the
 * first touch, since the handlers use them without a null check.
 */
#include "activities/Level_5_PlayGround_view.h"

#include <cstdio>

namespace {

// Where the rings lie on the ground before they are stacked.
const eng::Vec2 kRingHomes[Level_5_PlayGround_view::kRingCount] = {
    {342.280457f, 338.075867f}, {659.758179f, 354.049591f}, {390.201599f, 228.256516f},
    {635.797607f, 192.315628f}, {258.418396f, 390.988831f},
};

// The figure's parts over the body.
constexpr int kFacePartsZ = 100;

}  // namespace

// k must be 1 to 5: the table is read at k - 1 with no range check, so ring 1 gets the first
// entry.
eng::Vec2 Level_5_PlayGround_view::ringHome(int k) {
    return kRingHomes[k - 1];
}

eng::Scene* Level_5_PlayGround_view::createScene() {
    return eng::Scene::createWith<Level_5_PlayGround_view>();
}

Level_5_PlayGround_view* Level_5_PlayGround_view::create() {
    return eng::makeAutoreleased<Level_5_PlayGround_view>();
}

bool Level_5_PlayGround_view::init() {
    return initActivity();
}

// ring_in_hand is not set here; its initial 0 already means an empty hand, since ringOfStage(0) is
// null.
void Level_5_PlayGround_view::startValues() {
    log_counter = 1;
    stage = kBall;
    burst_count = 0;
}

void Level_5_PlayGround_view::set_Character(float) {
    createFigureContainer();
    body = addFigurePart("Care_View_Body.png", {537, 235});
    // Everything but the body sits at z 100 in the container, still in the order added.
    auto part = [this](const char* picture, eng::Vec2 design) { return addFigurePart(picture, design, kFacePartsZ); };
    eye_white = part("Care_View_Eye-White-Part.png", {534, 478});
    left_eye_ball = part("Care_View_Left-Eye-ball.png", {468, 475});
    right_eye_ball = part("Care_View_Right-Eye-ball.png", {595, 478});
    face = part("Care_View_Face.png", {532, 511});
    eye_lash = part("Care_View_Eye-Lash.png", {533, 495});
    hair = part("Care_View_Hair.png", {536, 601});
    lips = part("Care_View_Lips Happy.png", {525, 384});

    // The dress belongs to the scene, not to the half-size container, so it has its own scale.
    dress = eng::Sprite::create("Dressup_Dress 1_Use.png");
    dress->setPosition(place(506.011108f, 377.013428f));
    dress->setScale(0.6f * sx, 0.6f * sy);
    addChild(dress, 5);
}

void Level_5_PlayGround_view::world_Design(float) {
    thinking_ball = eng::Sprite::create("PlayGround_view_Thinking-Ball.png");
    thinking_ball->setPosition(place(565.912537f, 546.732605f));
    // With the anchor in the lower left corner the bubble grows up and to the right from a fixed
    // point instead of swelling around its middle.
    thinking_ball->setAnchorPoint({0, 0});
    thinking_ball->setScale(0);
    thinking_ball->runAction(
        eng::Sequence::create({eng::DelayTime::create(1.0f), eng::ScaleTo::create(0.5f, m)}));
    addChild(thinking_ball, 1000);

    image_toy_ball = addSprite("PlayGround_view_Ball.png", {235.456192f, 264.197388f}, 2000);
    image_toy_truck = addSprite("PlayGround_view_Truck_Toy.png", {771.574219f, 289.156311f}, 2000);
    image_toy_piramid = addSprite("PlayGround_view_piramid_0.png", {508.007843f, 227.258163f}, 1000);

    for (int k = 1; k <= kRingCount; ++k) {
        char picture[64];
        std::snprintf(picture, sizeof picture, "PlayGround_view_Ring-%d_Ground.png", k);
        image_toy_piramid_ring_[k] = addSprite(picture, ringHome(k), 1000);
        image_toy_piramid_ring_[k]->setTag(kLoose);
    }
}

void Level_5_PlayGround_view::tool_create(float) {
    // The huge x keeps the probe far from the pole until onTouchMoved puts it under the finger.
    hit_probe = addSprite("Care_View_Snot.png", {927000, 426}, 1000);
    hit_probe->setScale(3 * sx, 3 * sy);
    hit_probe->setVisible(false);

    pole_marker = addSprite("Care_View_Snot.png", {510.004517f, 246.226944f}, 1000);
    pole_marker->setVisible(false);
}

// Stage 3 gives ring 1 and stage 7 gives ring 5. The values 0, 1, 2 and 100 that stage or
// ring_in_hand can also hold give null, so the touch handlers may pass either field without a
// check of their own.
eng::Sprite* Level_5_PlayGround_view::ringOfStage(int k) const {
    return k >= kFirstRing && k <= kLastRing ? image_toy_piramid_ring_[k - 2] : nullptr;
}

void Level_5_PlayGround_view::runOnBubble(eng::Action* sequence) {
    // A wish that comes while the previous one still grows must not bring the old timing back.
    thinking_ball->stopAllActions();
    thinking_ball->runAction(sequence);
}

void Level_5_PlayGround_view::burstAt(const eng::Node* node, float delay) {
    burst_x = node->getPositionX();
    burst_y = node->getPositionY();
    // A quick child can start the next toy before this burst is due; each burst keeps its own toy.
    const float x = burst_x, y = burst_y;
    scheduleOnce(
        [this, x, y](float dt) {
            // burst_x and burst_y are shared by all bursts and may have changed during the delay,
            // so they are written again right before partice runs.
            burst_x = x;
            burst_y = y;
            partice(dt);
        },
        delay);
}

bool Level_5_PlayGround_view::onTouchBegan(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    if (stage == kBall && image_toy_ball->getBoundingBox().containsPoint(p)) {
        image_toy_ball->runAction(eng::Sequence::create(
            {eng::MoveBy::create(0.8f, {0, 100}), eng::MoveBy::create(0.8f, {0, -100})}));
        // The hop lasts 1.6 seconds, so this burst comes once the ball is down again. Because
        // stage moves on within the same touch, a second tap on the ball does nothing.
        burstAt(image_toy_ball, 2.0f);
        stage = kTruck;
        // The zero-length first step hides the bubble straight away; it returns after 3 seconds,
        // one second after the ball's burst.
        runOnBubble(eng::Sequence::create(
            {eng::ScaleTo::create(0, 0), eng::DelayTime::create(3.0f), eng::ScaleTo::create(0.5f, m)}));
        thinking_ball->setTexture("PlayGround_view_Thinking-truck.png");
    } else if (stage == kTruck && image_toy_truck->getBoundingBox().containsPoint(p)) {
        image_toy_truck->runAction(eng::Sequence::create({eng::MoveBy::create(1.0f, {-100 * sx, -100 * sy}),
                                                          eng::MoveBy::create(1.0f, {100 * sx, 100 * sy})}));
        burstAt(image_toy_truck, 2.0f);
        stage = kFirstRing;
        // The picture changes at once, so the bubble shrinks already showing the pyramid.
        runOnBubble(eng::Sequence::create(
            {eng::ScaleTo::create(0.5f, 0), eng::DelayTime::create(3.0f), eng::ScaleTo::create(0.5f, m)}));
        thinking_ball->setTexture("PlayGround_view_Thinking-piramid.png");
    } else if (eng::Sprite* ring = ringOfStage(stage); ring && ring->getBoundingBox().containsPoint(p)) {
        // The ring jumps to the finger, but the pole is not tested here, so only a move can stack
        // it.
        ring->setPosition(p);
        ring_in_hand = stage;
    }
    return true;
}

void Level_5_PlayGround_view::stackRing(int k) {
    eng::Sprite* ring = ringOfStage(k);
    ring->setVisible(false);
    char picture[64];
    // The picture number equals the rings stacked so far: stage 3 stacks ring 1 and shows picture
    // 1, stage 7 stacks ring 5 and shows picture 5.
    std::snprintf(picture, sizeof picture, "PlayGround_view_piramid_%d.png", k - 2);
    image_toy_piramid->setTexture(picture);
    burstAt(image_toy_piramid, 0.5f);
    // ring_in_hand keeps naming this ring until the finger lifts, so it is the tag that stops the
    // next move from stacking it twice.
    ring->setTag(kStacked);

    inputOff(0.5f);

    if (k < kLastRing) {
        stage = k + 1;
        tool_effect(ringOfStage(stage));
    } else {
        // stage stays at 7 after the last ring, and with no wish left the bubble shrinks away.
        runOnBubble(eng::Sequence::create({eng::DelayTime::create(0), eng::ScaleTo::create(0.5f, 0)}));
    }
}

void Level_5_PlayGround_view::onTouchMoved(eng::Touch* touch, eng::Event*) {
    eng::Sprite* ring = ringOfStage(ring_in_hand);
    // Stops for an empty hand and for a ring already stacked. The second case also covers the
    // final stage, where a touch at the hidden fifth ring's home can still put it in hand.
    if (!ring || ring->getTag() != kLoose) return;
    eng::Vec2 p = touch->getLocation();
    ring->setPosition(p);
    hit_probe->setPosition(p);
    if (hit_probe->getBoundingBox().intersectsRect(pole_marker->getBoundingBox())) stackRing(ring_in_hand);
}

void Level_5_PlayGround_view::onTouchEnded(eng::Touch* touch, eng::Event*) {
    // Stacked rings are hidden, so only a carried ring visibly goes back.
    for (int k = 1; k <= kRingCount; ++k)
        image_toy_piramid_ring_[k]->setPosition(place(ringHome(k).x, ringHome(k).y));
    // stage is left alone, so a ring dropped short of the pole can be picked again from its home.
    ring_in_hand = kNone;
    eng::Vec2 p = touch->getLocation();
    eng::log("image_toy_piramid_ring_[%d]->setPosition(Vec2(%2f,%2f));", log_counter, p.x, p.y);
    ++log_counter;
}
