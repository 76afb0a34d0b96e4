/*
 * Feeds a baby in a fixed order: spoonfuls until the bowl is empty, then milk, then juice. task
 * says which tool may be picked, and tool_in_hand says which one the moves drive. A tool has a
 * resting sprite on the table and a second one for the hand, parked far off screen until it is
 * picked. Each move sets the shared hit_probe beside the held tool and compares it with the food
 * or the mouth. A hit starts animations, blocks input while they run and schedules the follow-up
 * steps, so the delays have to be changed together.
 */
#include "activities/Level_4_Eatting_View.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Opacity of a tool that cannot be picked yet (or any more).
constexpr uint8_t kLocked = 150;
// onTouchBegan asks for exactly this opacity, so dimming a table tool also locks it.
constexpr uint8_t kOpen = 255;

// The picture for the three invisible hit boxes at the mouth, the food and the probe; its size
// times the sprite's scale sets their reach.
constexpr const char* kMarker = "SPA_VIEW_SPA_water_drop.png.png";
constexpr const char* kSpoonEmpty = "Eatting_view_poon-Use.png";
constexpr const char* kSpoonFull = "Eatting_view_Spoon-With-Food.png";

// Where a released tool and its probe go, out of sight.
constexpr float kAway = 12000;

}  // namespace

eng::Scene* Level_4_Eatting_View::createScene() {
    return eng::Scene::createWith<Level_4_Eatting_View>();
}

Level_4_Eatting_View* Level_4_Eatting_View::create() {
    return eng::makeAutoreleased<Level_4_Eatting_View>();
}

bool Level_4_Eatting_View::init() {
    return initActivity();
}

void Level_4_Eatting_View::startValues() {
    log_counter = 1;
    // The last spoonful moves this on to the milk and the milk to the juice. The juice leaves it
    // as it is.
    task = kSpoon;
    food_stage = kFullBowl;
    burst_count = 0;
    tool_in_hand = 0;
    spoon_loaded = false;
}

void Level_4_Eatting_View::frontPictures() {
    chair_back = addSprite("Eatting_view_Chair-Back.png", {496.027527f, 252.217087f}, 0);
    table_front = addSprite("Eatting_view_Table-Front.png", {504.014374f, 158.37149f}, 100);
}

// The position is stretched with the window through place, while the size uses the single factor
// m, so the picture keeps its proportions.
eng::Sprite* Level_4_Eatting_View::addTool(const char* picture, eng::Vec2 design, int z) {
    auto* tool = eng::Sprite::create(picture);
    tool->setPosition(place(design.x, design.y));
    tool->setScale(m);
    addChild(tool, z);
    return tool;
}

void Level_4_Eatting_View::set_Character(float) {
    createFigureContainer();
    body = addFigurePart("Dressup_Body.png", {515.98645f, 285.162903f});
    addFigurePart("Dressup_Eye-White-Part.png", {512.001221f, 497.81308f});
    addFigurePart("Dressup_Left-Eye-Ball.png", {456.093201f, 497.81308f});
    addFigurePart("Dressup_Right-EYe-Ball.png", {562.91748f, 497.81308f});
    addFigurePart("Dressup_Face.png", {510.004517f, 522.772034f}, 10);
    addFigurePart("Dressup_Eye-Lash.png", {510.004517f, 508.795013f}, 10);
    lips = addFigurePart("Dressup_Lips.png", {506.011108f, 419.941162f}, 11);
    addFigurePart("Dressup_Hair 8_Use.png", {508.007843f, 561.708008f}, 20);
    face_dust = addFigurePart("Eatting_view_Face-Dust.png", {516.993042f, 411.954315f}, 20);
    // Transparent rather than hidden, because the first spoonful brings the dust up with a fade.
    face_dust->setOpacity(0);
    mouth_marker = addFigurePart(kMarker, {512.999634f, 422.936249f}, 201);
    // The uniform 0.8 is overridden at once by the window scales; only those count.
    mouth_marker->setScale(0.8f * m);
    mouth_marker->setScale(sx, sy);
    mouth_marker->setVisible(false);
    milk_at_mouth = addFigurePart("Eatting_view_Milk-Bottle-Use.png", {524.979919f, 381.005249f}, 501);
    milk_at_mouth->setVisible(false);
}

void Level_4_Eatting_View::world_Design(float) {
    food_hint = eng::Sprite::create("Surgery_hint.png");
    food_hint->setPosition(place(506.011108f, 301.136627f));
    food_hint->setScale(m);
    food_hint->setVisible(false);
    addChild(food_hint, 110);
    food_hint->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(1.0f, 0.3f * m), eng::ScaleTo::create(1.0f, 0.5f * m)})));
}

void Level_4_Eatting_View::tool_create(float) {
    bowl = addTool("Eatting_view_Food-bowl.png", {493.03244f, 290.154694f}, 100);
    food = addTool("Eatting_view_Food-1.png", {500.020966f, 303.133331f}, 100);
    // A hit box of its own for the scoop, so its reach stays the same while the food picture
    // changes with the stages.
    food_marker = addTool(kMarker, {500.020966f, 303.133331f}, 100);
    food_marker->setScale(1.5f * m);
    food_marker->setVisible(false);
    bowl_front = addTool("Eatting_view_Food-bowl_Front.png", {492.034119f, 293.14978f}, 100);
    spoon_table = addTool("Eatting_view_Spoon-Table.png", {526.976624f, 195.310699f}, 100);
    spoon_hand = addTool(kSpoonEmpty, {526999.976624f, 195.310699f}, 100);
    // The finger holds the spoon near its upper right end. The bowl of the spoon then lies to the
    // lower left, which is why moveSpoon shifts the probe that way.
    spoon_hand->setAnchorPoint({0.9f, 0.8f});
    hit_probe = addTool(kMarker, {526999.976624f, 195.310699f}, 100);
    hit_probe->setScale(0.8f * m);
    hit_probe->setVisible(false);
    milk_table = addTool("Eatting_view_Milk-Bottle_Table.png", {281.380646f, 309.123474f}, 100);
    milk_table->setOpacity(kLocked);
    milk_hand = addTool("Eatting_view_Milk-Bottle_Table.png", {526999.976624f, 195.310699f}, 200);
    juice_table = addTool("Eatting_view_juice-Bottle.png", {741.623535f, 290.154694f}, 100);
    juice_table->setOpacity(kLocked);
    juice_hand = addTool("Eatting_view_juice-Bottle.png", {7413333.623535f, 290.154694f}, 100);
}

bool Level_4_Eatting_View::onTouchBegan(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    // A hidden table tool keeps its box, so it can be picked again where it rests.
    if (task == kSpoon && spoon_table->getOpacity() == kOpen &&
        spoon_table->getBoundingBox().containsPoint(p)) {
        // The two spoon sprites take turns: the one on the table hides while the other comes under
        // the finger. The bottles work the same way.
        spoon_table->setVisible(false);
        spoon_hand->setPosition(p);
        hit_probe->setPosition(p);
        food_hint->setVisible(true);
        tool_in_hand = kSpoon;
    } else if (task == kMilk && milk_table->getOpacity() == kOpen &&
               milk_table->getBoundingBox().containsPoint(p)) {
        tool_in_hand = kMilk;
        milk_table->setVisible(false);
        milk_hand->setPosition(p);
    } else if (task == kJuice && juice_table->getOpacity() == kOpen &&
               juice_table->getBoundingBox().containsPoint(p)) {
        tool_in_hand = kJuice;
        juice_table->setVisible(false);
        juice_hand->setPosition(p);
    }
    return true;
}

// Tests the probe where it stands, so the caller has to move it first.
bool Level_4_Eatting_View::probeAtMouth() const {
    return hit_probe->getBoundingBox().intersectsRect(mouth_marker->getBoundingBox());
}

// The place is fixed now and the burst follows after the delay.
void Level_4_Eatting_View::burstAtMouth(float delay) {
    burst_x = mouth_marker->getPositionX();
    burst_y = mouth_marker->getPositionY();
    scheduleOnce([this](float dt) { partice(dt); }, delay);
}

void Level_4_Eatting_View::lipsDrink(int drinks) {
    std::vector<std::string> frames(static_cast<size_t>(drinks), "Eatting_view_Lips-Drink.png");
    frames.push_back("Eatting_view_Lips.png");
    lips->runAction(eng::Animate::create(eng::Animation::create(std::move(frames), 0.3f)));
}

void Level_4_Eatting_View::onTouchMoved(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    if (tool_in_hand == kSpoon) {
        moveSpoon(p.x, p.y);
    } else if (tool_in_hand == kMilk) {
        milk_hand->setPosition(p);
        // The probe goes above the finger, so the upper end of the bottle is what must reach the
        // mouth.
        hit_probe->setPosition(p.x, p.y + 50 * sy);
        if (probeAtMouth()) drinkMilk();
    } else if (tool_in_hand == kJuice) {
        juice_hand->setPosition(p);
        hit_probe->setPosition(p.x, p.y + 50 * sy);
        if (probeAtMouth()) drinkJuice();
    }
}

void Level_4_Eatting_View::moveSpoon(float x, float y) {
    spoon_hand->setPosition(x, y);
    // The probe sits where the bowl of the spoon is.
    hit_probe->setPosition(x - 130 * sx, y - 35 * sy);

    // A move either scoops or feeds, never both: where the food and the mouth are both in reach
    // (a spoon brought down from the face), the child first sees the scoop.
    if (!spoon_loaded && hit_probe->getBoundingBox().intersectsRect(food_marker->getBoundingBox())) {
        spoon_hand->setVisible(true);
        spoon_hand->setTexture(kSpoonFull);
        // Spoonfuls dropped on the way leave the bowl empty before the third feed; the spoon then
        // scrapes the empty bowl (no picture past the last one) and the next feed ends the task.
        if (food_stage < kEmptyBowl) {
            // The stage counts at once, but the picture follows a second later, during the scoop;
            // food_textureChange reads the stage when it runs.
            ++food_stage;
            scheduleOnce([this](float dt) { food_textureChange(dt); }, 1.0f);
        }
        // The steps add up to 0.3 + 0.5 + 0.3 + 0.5 + 0.3 = 1.9 seconds. Input is off for 2.6, so
        // no move can pull the spoon away in the middle of the scoop.
        spoon_hand->runAction(eng::Sequence::create({
            eng::MoveTo::create(0.3f, place(640.789368f, 364.033112f)),
            eng::RotateBy::create(0.5f, -10),
            eng::MoveBy::create(0.3f, {-20 * sx, -10 * sy}),
            eng::RotateTo::create(0.5f, 0),
            eng::MoveBy::create(0.3f, {40 * sx, 20 * sy}),
        }));
        inputOff(2.6f);
        food_hint->setVisible(false);
        spoon_loaded = true;
    } else if (spoon_loaded && probeAtMouth()) {
        spoon_hand->setVisible(true);
        spoon_hand->setTexture(kSpoonEmpty);
        // The spoon is at the mouth for 0.8 + 0.5 = 1.3 seconds and then jumps off screen. The
        // spoon on the table shows again at 1.5, and spoon_end tidies up at 1.7, when input
        // returns.
        spoon_hand->runAction(eng::Sequence::create({
            eng::MoveTo::create(0.8f, place(628.809082f, 465.865631f)),
            eng::MoveBy::create(0.5f, {10 * sx, 5 * sy}),
            eng::Place::create(place(62899.809082f, 465.865631f)),
        }));
        spoon_table->runAction(eng::Sequence::create({eng::DelayTime::create(1.5f), eng::Show::create()}));
        face_dust->runAction(eng::FadeIn::create(1.0f));
        lipsDrink(4);
        inputOff(1.7f);
        // With no tool in hand, onTouchEnded skips the spoon, so spoon_end has to do the work of
        // the release.
        tool_in_hand = kNone;
        scheduleOnce([this](float dt) { spoon_end(dt); }, 1.7f);

        // The stage was raised by the scoop, so an empty bowl here means that this spoonful was
        // the last. The turn passes to the milk while the feed still plays, and the input pause
        // keeps the bottle from being picked before the end.
        if (food_stage >= kEmptyBowl) {
            burstAtMouth(0.5f);
            // Ends the pulse and the delayed show: the spoon comes back only through spoon_end.
            stop_tool_effect(spoon_table);
            spoon_table->setOpacity(kLocked);
            tool_effect(milk_table);
            task = kMilk;
        }
    }
}

void Level_4_Eatting_View::drinkMilk() {
    milk_hand->setVisible(false);
    lipsDrink(6);
    inputOff(2.2f);
    // A bottle that belongs to the figure replaces the dragged one for 2.1 seconds, as long as the
    // lips drink. The burst and the return of input follow at 2.2.
    milk_at_mouth->runAction(
        eng::Sequence::create({eng::Show::create(), eng::DelayTime::create(2.1f), eng::Hide::create()}));
    burstAtMouth(2.2f);
    milk_table->setOpacity(kLocked);
    milk_table->runAction(eng::Sequence::create({eng::DelayTime::create(2.0f), eng::Show::create()}));
    // Neither the moves nor the release handle this value, so the emptied bottle is not dragged on
    // or sent back; the table bottle returns through its own delayed show.
    tool_in_hand = kDrunk;
    task = kJuice;
    tool_effect(juice_table);
}

void Level_4_Eatting_View::drinkJuice() {
    // Here the dragged bottle itself is set to the mouth and hidden at the end, where the milk
    // uses a separate picture.
    juice_hand->setPosition(place(483.048859f, 352.052826f));
    lipsDrink(6);
    inputOff(2.2f);
    juice_hand->runAction(
        eng::Sequence::create({eng::Show::create(), eng::DelayTime::create(2.1f), eng::Hide::create()}));
    burstAtMouth(2.2f);
    // task stays at kJuice, so this opacity alone keeps the bottle from being picked a second
    // time.
    juice_table->setOpacity(kLocked);
    juice_table->runAction(eng::Sequence::create({eng::DelayTime::create(2.0f), eng::Show::create()}));
    tool_in_hand = kDrunk;
}

void Level_4_Eatting_View::onTouchEnded(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    if (tool_in_hand == kSpoon) {
        // A spoonful dropped on the way is lost; the bowl keeps the scoop.
        spoon_hand->setVisible(true);
        spoon_hand->setTexture(kSpoonEmpty);
        spoon_table->setVisible(true);
        spoon_hand->setPosition(kAway, p.y);
        hit_probe->setPosition(kAway, p.y);
        spoon_loaded = false;
        tool_in_hand = kNone;
    } else if (tool_in_hand == kMilk) {
        // A bottle that missed the mouth keeps its full opacity and its turn, so it can be picked
        // again.
        milk_table->setVisible(true);
        milk_hand->setPosition(kAway, p.y);
        hit_probe->setPosition(kAway, p.y);
        tool_in_hand = kNone;
    } else if (tool_in_hand == kJuice) {
        juice_table->setVisible(true);
        juice_hand->setPosition(kAway, p.y);
        hit_probe->setPosition(kAway, p.y);
        tool_in_hand = kNone;
    }
    eng::log("image_flower[%d]->setPosition(Vec2(%2f,%2f));", log_counter, p.x, p.y);
    // Numbers the logged points, one per release, starting from 1.
    ++log_counter;
}

// Leaves the same state as letting go of the spoon. It also runs after the last spoonful, when the
// table spoon comes back dimmed and locked.
void Level_4_Eatting_View::spoon_end(float) {
    spoon_hand->setVisible(true);
    spoon_hand->setTexture(kSpoonEmpty);
    spoon_table->setVisible(true);
    spoon_hand->setPosition(kAway * sx, kAway);
    hit_probe->setPosition(kAway * sx, kAway);
    spoon_loaded = false;
    tool_in_hand = kNone;
}

void Level_4_Eatting_View::food_textureChange(float) {
    char picture[40];
    // The stage is clamped so that no picture outside 1 to kEmptyBowl is asked for. The buffer has
    // room to spare: even the longest int needs 18 + 11 + 4 + 1 = 34 characters.
    std::snprintf(picture, sizeof picture, "Eatting_view_Food-%d.png", std::clamp(food_stage, 1, kEmptyBowl));
    food->setTexture(picture);
}
