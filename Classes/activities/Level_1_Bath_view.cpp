/*
 * Plays the bath as three steps in a fixed order: the soap covers the baby with bubbles, the
 * shower turns the bubbles into drops, and the towel removes the drops. stage says which tool may
 * be picked up and tool_in_hand which one is being dragged; onTouchBegan takes a tool,
 * onTouchMoved does the work and onTouchEnded puts it back. Progress lives in the sprites' tags
 * and in wet_counter, which goes up, down and up again over the three steps. Letting go midway
 * keeps both, so a step can be done in several strokes.
 */
#include "activities/Level_1_Bath_view.h"

#include "screens/Setting_Playarea.h"

namespace {

// Where the bubbles sit on the baby; drop i takes bubble i's place.
const eng::Vec2 kFoamSpots[Level_1_Bath_view::kFoamCount] = {
    {348.270599f, 373.018372f}, {391.199982f, 316.111969f}, {443.114594f, 288.157959f},
    {454.096527f, 354.049591f}, {463.081726f, 224.263092f}, {530.970093f, 217.274551f},
    {589.873169f, 221.268021f}, {631.804138f, 194.312363f}, {599.85675f, 275.179321f},
    {602.851807f, 324.098846f}, {652.769653f, 300.138245f}, {704.684265f, 336.079132f},
    {728.644836f, 383.001984f}, {542.950317f, 287.159637f}, {497.025909f, 291.153046f},
    {510.004517f, 330.088989f}, {584.881348f, 345.064362f}, {637.794312f, 396.978973f},
    {434.129333f, 400.972382f}, {396.191742f, 452.886963f}, {381.2164f, 514.785156f},
    {416.158936f, 568.696472f}, {474.06366f, 597.648804f},  {411.167145f, 604.63739f},
    {462.083374f, 634.588135f}, {498.024261f, 658.548706f}, {557.92572f, 645.570007f},
    {610.838684f, 633.589722f}, {660.756531f, 598.647217f}, {677.728638f, 535.750671f},
    {682.720398f, 474.85083f},  {672.736877f, 437.911621f}, {626.812378f, 554.719482f},
    {581.886292f, 576.68335f},  {532.966736f, 593.655457f}, {426.142517f, 544.735901f},
    {489.039032f, 553.72113f},  {540.953613f, 530.75885f},  {530.970093f, 432.91983f},
    {461.084991f, 407.960907f}, {613.83374f, 409.957581f},
};

// Off-screen parking spots.
constexpr eng::Vec2 kFoamParking{120000, 2100};
// In window units, used without place(). The spray is moved out here between uses rather than
// stopped.
constexpr eng::Vec2 kSprayParking{123000, 1230};

// Bubble and drop states, kept in their tags.
constexpr int kDry = 1, kFoamed = 2, kRinsed = 3;
// kWet equals kDry because world_Design gives bubbles and drops the same starting tag, 1. Tags
// only move upwards, so no sprite is counted twice in a step.
constexpr int kWet = 1, kDried = 2;

}  // namespace

// i runs from 1 to kFoamCount, as in image_foam_ and water_drop, while the table starts at 0.
eng::Vec2 Level_1_Bath_view::foamSpot(int i) {
    return kFoamSpots[i - 1];
}

eng::Scene* Level_1_Bath_view::createScene() { return eng::Scene::createWith<Level_1_Bath_view>(); }

Level_1_Bath_view* Level_1_Bath_view::create() {
    return eng::makeAutoreleased<Level_1_Bath_view>();
}

bool Level_1_Bath_view::init() {
    return initActivity();
}

void Level_1_Bath_view::startValues() {
    stage = kSoap;
    tool_in_hand = 0;
    wet_counter = 0;
    last_index = 0;
    bubble_playing = towel_playing = false;
    log_counter = 1;
}

// The container has to exist before the first part. The parts share z 0 and are drawn in the order
// added, so reordering these calls changes what covers what.
void Level_1_Bath_view::set_Character(float) {
    createFigureContainer();
    body = addFigurePart("Character_Body.png", {537, 225});
    addFigurePart("Character_Eye-White-Part.png", {534, 478});
    addFigurePart("Character_Left-Eye-Ball.png", {468, 475});
    addFigurePart("Character_Right-EEye-Ball.png", {601, 473});
    addFigurePart("Character_Face.png", {532, 511});
    addFigurePart("Character_Eye-lash.png", {533, 495});
    addFigurePart("Character_Hair.png", {536, 631});
    addFigurePart("Character_Lips_Normal.png", {525, 384});
}

// The figure's container stands at z 5, so the tub and water at z 3 lie behind the baby and the
// front pieces at z 10 cover it.
void Level_1_Bath_view::world_Design(float) {
    addSprite("Bath_View_Tub.png", {544, 190}, 3);
    addSprite("Bath_View_Water-In-Tub.png", {525, 228}, 3);
    addSprite("Bath_View_Water-Front-In-Tub.png", {577, 219}, 10);
    addSprite("Bath_View_Tub-Front.png", {539, 186}, 10);

    foam_count = kFoamCount;
    for (int i = 1; i <= foam_count; ++i) {
        image_foam_[i] = eng::Sprite::create("soap-foam.png");
        water_drop[i] = eng::Sprite::create("SPA_VIEW_SPA_water_drop.png.png");
        for (eng::Sprite* s : {image_foam_[i], water_drop[i]}) {
            // Scale 0 hides the sprites until play: soaping grows a bubble to m, and rinsing does
            // the same for its drop.
            s->setScale(0);
            s->setPosition(kFoamParking);
            s->setTag(1);
        }
        addChild(image_foam_[i], 100);
        addChild(water_drop[i], 90);
    }
    for (int i = 1; i <= foam_count; ++i) {
        image_foam_[i]->setPosition(place(foamSpot(i).x, foamSpot(i).y));
        water_drop[i]->setPosition(place(foamSpot(i).x, foamSpot(i).y));
    }
}

void Level_1_Bath_view::tool_create(float) {
    shower_spray = eng::ParticleSystem::create("shower_view1_particle.plist");
    shower_spray->setPosition(place(512000, 384));
    shower_spray->setScale(0.5f * sx, 0.2f * sy);
    addChild(shower_spray, 100);

    // Kept invisible: its bounding box is the area in which the soap and the towel work, whatever
    // the size of their own pictures.
    rub_marker = addSprite("SPA_VIEW_SPA_water_drop.png.png", {259, 670}, 100);
    rub_marker->setVisible(false);

    spray_marker = addSprite("pimple-Remover-button.png", {2590, 670}, 100);
    spray_marker->setScale(sx, 0.2f * sy);
    spray_marker->setVisible(false);

    soap_home = place(259, 670);
    soap = addSprite("Bath_View_Soap.png", {259, 670}, 100);
    // Opacity shows whose turn it is: 255 for the tool to use, 150 for the others. tool_effect
    // raises the next tool to 255.
    soap->setOpacity(255);

    shower_home = place(63, 368);
    shower = addSprite("Bath_View_Shower.png", {63, 368}, 100);
    // The shower's position now means a point near its upper right corner, both at home and in the
    // hand.
    shower->setAnchorPoint({0.9f, 0.8f});
    shower->setOpacity(150);

    towel_home = place(101, 665);
    towel = addSprite("Bath_View_Towel.png", {101, 665}, 100);
    towel->setOpacity(150);
}

// A tool is taken only when its stage has come and the touch lies on it. Once stage is kFinished
// no branch matches, so the tools stay where they are.
bool Level_1_Bath_view::onTouchBegan(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    eng::Vec2 grip{p.x, p.y + 20};
    auto& audio = eng::Director::get()->audio();
    if (stage == kSoap && soap->getBoundingBox().containsPoint(p)) {
        audio.playEffect("Tap.mp3");
        tool_in_hand = kSoap;
        soap->setPosition(grip);
        rub_marker->setPosition(grip);
    } else if (stage == kShower && shower->getBoundingBox().containsPoint(p)) {
        audio.playEffect("Tap.mp3");
        tool_in_hand = kShower;
        shower->setPosition(grip);
        spray_marker->setPosition(grip);
        shower_sound = audio.playEffect("shower_playing.mp3", true);
    } else if (stage == kTowel && towel->getBoundingBox().containsPoint(p)) {
        audio.playEffect("Tap.mp3");
        tool_in_hand = kTowel;
        towel->setPosition(grip);
        towel->setTexture("Bath_View_Towel-Use.png");
        rub_marker->setPosition(grip);
    }
    return true;
}

void Level_1_Bath_view::burstAtBody() {
    burst_x = body->getPositionX();
    burst_y = body->getPositionY();
    partice(1.0f);
}

void Level_1_Bath_view::onTouchMoved(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    // With the 20 added below, a dragged tool sits 50 above the touch; at pick-up it was 20 above.
    const float x = p.x, y = p.y + 30;
    auto& audio = eng::Director::get()->audio();

    if (tool_in_hand == kSoap) {
        soap->setPosition(x, y + 20);
        rub_marker->setPosition(x, y + 20);
        for (int i = 1; i <= foam_count; ++i) {
            eng::Sprite* bubble = image_foam_[i];
            if (bubble->getTag() != kDry ||
                !rub_marker->getBoundingBox().intersectsRect(bubble->getBoundingBox()))
                continue;
            if (!bubble_playing) {
                bubble_sound = audio.playEffect("Bubble_playing.mp3", true);
                bubble_playing = true;
            }
            ++wet_counter;
            last_index = i;
            bubble->setTag(kFoamed);
            bubble->runAction(eng::Sequence::create(
                {eng::ScaleTo::create(1.0f, m), eng::CallFunc::create([this] { foam_Effect(); })}));
            // The counter reaches foam_count when the last dry bubble is hit. Clearing
            // tool_in_hand makes the rest of this touch do nothing and makes onTouchEnded skip
            // dropTools, so the soap is put away and its sound stopped here.
            if (wet_counter >= foam_count) {
                burstAtBody();
                stage = kShower;
                tool_in_hand = kNone;
                stop_tool_effect(soap);
                soap->setOpacity(150);
                soap->setPosition(soap_home);
                bubble_playing = false;
                audio.stopEffect(bubble_sound);
                tool_effect(shower);
            }
        }
    } else if (tool_in_hand == kShower) {
        shower->setPosition(x, y + 20);
        // The hit area and the visible spray have their own offsets from the hand: for a touch at
        // (400, 300) the shower is at (400, 350), the hit area at (430, 380) and the spray at
        // (460, 470).
        spray_marker->setPosition(x + 30, y + 50);
        shower_spray->setPosition(x + 60, y + 140);
        for (int i = 1; i <= foam_count; ++i) {
            eng::Sprite* bubble = image_foam_[i];
            if (bubble->getTag() != kFoamed ||
                !spray_marker->getBoundingBox().intersectsRect(bubble->getBoundingBox()))
                continue;
            // Counts back down from the foam_count left by the soap step, so 0 means that every
            // bubble is rinsed, and the towel step starts from 0.
            --wet_counter;
            last_index = i;
            bubble->setTag(kRinsed);
            // Ends the growth or the endless pulse first, as either would work against the
            // shrinking.
            bubble->stopAllActions();
            bubble->runAction(eng::ScaleTo::create(1.0f, 0));
            water_drop[i]->runAction(eng::ScaleTo::create(1.0f, m));
            if (wet_counter < 1) {
                burstAtBody();
                stage = kTowel;
                tool_in_hand = kNone;
                stop_tool_effect(shower);
                shower->setOpacity(150);
                shower->setPosition(shower_home);
                shower_spray->setPosition(kSprayParking);
                audio.stopEffect(shower_sound);
                bubble_playing = false;
                audio.stopEffect(bubble_sound);
                tool_effect(towel);
            }
        }
    } else if (tool_in_hand == kTowel) {
        towel->setPosition(x, y + 20);
        rub_marker->setPosition(x, y + 20);
        for (int i = 1; i <= foam_count; ++i) {
            eng::Sprite* drop = water_drop[i];
            if (drop->getTag() != kWet ||
                !rub_marker->getBoundingBox().intersectsRect(drop->getBoundingBox()))
                continue;
            if (!towel_playing) {
                towel_sound = audio.playEffect("towel_playing.mp3", true);
                towel_playing = true;
            }
            ++wet_counter;
            last_index = i;
            drop->setTag(kDried);
            // A drop may still be growing from the rinse, and that action would work against the
            // shrinking.
            drop->stopAllActions();
            drop->runAction(eng::ScaleTo::create(1.0f, 0));
            if (wet_counter >= foam_count) {
                burstAtBody();
                stage = kFinished;
                tool_in_hand = kNone;
                stop_tool_effect(towel);
                towel->setOpacity(150);
                towel->setPosition(towel_home);
                towel->setTexture("Bath_View_Towel.png");
                completion_step();
            }
        }
    }
}

// Puts every tool home, whichever was held. stage, the tags and wet_counter are left alone, so the
// next stroke goes on from there. The playing flags are cleared so that the next hit starts its
// loop again.
void Level_1_Bath_view::dropTools() {
    auto& audio = eng::Director::get()->audio();
    tool_in_hand = kNone;
    soap->setPosition(soap_home);
    shower->setPosition(shower_home);
    towel->setPosition(towel_home);
    towel->setTexture("Bath_View_Towel.png");
    shower_spray->setPosition(kSprayParking);
    audio.stopEffect(shower_sound);
    bubble_playing = false;
    audio.stopEffect(bubble_sound);
    towel_playing = false;
    audio.stopEffect(towel_sound);
}

void Level_1_Bath_view::onTouchEnded(eng::Touch* touch, eng::Event*) {
    if (tool_in_hand == kSoap || tool_in_hand == kShower || tool_in_hand == kTowel) dropTools();
    eng::Vec2 p = touch->getLocation();
    eng::log("image_foam_[%d]->setPosition(Vec2(%2f,%2f));", log_counter, p.x, p.y);
    ++log_counter;
}

void Level_1_Bath_view::foam_Effect() {
    eng::Sprite* bubble = last_index >= 1 && last_index <= foam_count ? image_foam_[last_index] : nullptr;
    // A bubble rinsed in the meantime must stay gone.
    if (!bubble || bubble->getTag() != kFoamed) return;
    // Pulses between m and 95 % of it, 1 s a cycle, until the shower step stops the bubble's
    // actions.
    bubble->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(0.5f, 0.95f * m), eng::ScaleTo::create(0.5f, m)})));
}
