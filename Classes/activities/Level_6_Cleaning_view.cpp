/*
 * Lets the child carry trash to the bin and then mop up a stain, with much of the progress kept in
 * the sprites themselves. A tag tells whether a piece still lies on the floor, the mop's opacity
 * whether it can be taken, and the dust's opacity how much dirt is left. onTouchBegan picks up a
 * piece or the mop, onTouchMoved carries it and tests hit_probe, and a hit can lead to binPiece or
 * floorClean. trash_in_bin links the two halves: at seven, binPiece calls tool_effect on the mop
 * and slides the bin away. onTouchEnded puts back whatever is still held.
 */
#include "activities/Level_6_Cleaning_view.h"

#include <string>

namespace {

// Where the trash lies on the floor, pieces 1 to 7.
const eng::Vec2 kTrashHomes[Level_6_Cleaning_view::kTrashCount] = {
    {788.546326f, 272.184265f}, {339.2854f, 274.180969f},   {251.429916f, 180.335327f},
    {445.111267f, 227.258163f}, {604.848511f, 220.269638f}, {580.887939f, 299.139923f},
    {760.592346f, 171.350128f},
};

// The lid's angle when open.
constexpr float kLidOpen = -60;
// Each scrub (or touch on the mop) takes this much off the stain; at this or less it counts as gone.
constexpr int kScrub = 3;
// From 255, 82 steps of 3 leave 9, the first value within this limit, and the next scrub finishes
// the floor. As only values above 10 are reduced, the result is at least 8 and the cast to uint8_t
// cannot wrap.
constexpr int kAlmostClean = 10;
// The mop's head is this far (design units) under the finger.
constexpr float kMopHead = 100;

}  // namespace

// k must be 1 to 7; it is not checked before the table is read at k - 1.
eng::Vec2 Level_6_Cleaning_view::trashHome(int k) {
    return kTrashHomes[k - 1];
}

eng::Scene* Level_6_Cleaning_view::createScene() {
    return eng::Scene::createWith<Level_6_Cleaning_view>();
}

Level_6_Cleaning_view* Level_6_Cleaning_view::create() {
    return eng::makeAutoreleased<Level_6_Cleaning_view>();
}

bool Level_6_Cleaning_view::init() {
    return initActivity();
}

void Level_6_Cleaning_view::startValues() {
    trash_in_hand = 0;
    trash_in_bin = 0;
    mop_in_hand = false;
    log_counter = 1;
}

void Level_6_Cleaning_view::world_Design(float) {
    // Placed in design units like the rest of the room, so on a small window the hand still sweeps
    // towards the bin instead of above the top edge.
    const eng::Vec2 handFrom = place(320.316589f, 272.184265f);
    const eng::Vec2 handTo = place(172.559647f, 379.008514f);
    guide_hand = eng::Sprite::create("Indication_Hand.png");
    guide_hand->setPosition(handFrom);
    guide_hand->setScale(sx, sy);
    guide_hand->setRotation(260);
    addChild(guide_hand, 1000);
    // The moves of zero length jump the hand back to its start, so it is seen sweeping only
    // towards the bin.
    guide_hand->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::MoveTo::create(1.0f, handTo), eng::MoveTo::create(0, handFrom),
                               eng::MoveTo::create(1.0f, handTo), eng::MoveTo::create(0, handFrom)})));

    dustbin_back = addSprite("Cleaning_view_Dustbin_Back.png", {114.654915f, 230.253235f}, 10);
    dustbin = addSprite("Cleaning_view_Dustbin.png", {114.654915f, 230.253235f}, 10);
    dustbin_cap = addSprite("Cleaning_view_Dusbin-Cap.png", {60.743607f, 284.164551f}, 10);
    // The anchor near the upper left corner is the hinge: the lid's position and its rotation both
    // refer to this point.
    dustbin_cap->setAnchorPoint({0.1f, 0.85f});
    // The trash picture only lends its size to the marker, which is never shown.
    bin_marker = addSprite("Cleaning_view_Trash 3.png", {142.608932f, 292.151398f}, 10);
    bin_marker->setVisible(false);

    for (int k = 1; k <= kTrashCount; ++k) {
        std::string picture = "Cleaning_view_Trash " + std::to_string(k) + ".png";
        image_garbauge[k] = addSprite(picture.c_str(), trashHome(k), 1000);
        image_garbauge[k]->setTag(kOnFloor);
    }

    dust = addSprite("Cleaning_view_Dust.png", {516.993042f, 186.325485f}, 10);
    dust->setOpacity(255);

    mop_home = place(1005.189941f, 593.655457f);
    mop = addSprite("Cleaning_view_Mop.png", {1005.189941f, 593.655457f}, 50);
    mop->setAnchorPoint({0.9f, 0.9f});
    mop->setOpacity(kLocked);
}

void Level_6_Cleaning_view::tool_create(float) {
    hit_probe = addSprite("Care_View_Snot.png", {927000, 426}, 1000);
    hit_probe->setScale(3 * sx, 3 * sy);
    hit_probe->setVisible(false);
}

// A delayed closing turn from binPiece or onTouchEnded may still be waiting; unless it is stopped,
// it would shut the lid while the next piece is being carried.
void Level_6_Cleaning_view::openLid() {
    dustbin_cap->stopAllActions();
    dustbin_cap->setRotation(kLidOpen);
}

bool Level_6_Cleaning_view::onTouchBegan(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    // Where pieces overlap, the lowest number wins.
    for (int k = 1; k <= kTrashCount; ++k) {
        eng::Sprite* piece = image_garbauge[k];
        if (piece->getTag() != kOnFloor || !piece->getBoundingBox().containsPoint(p)) continue;
        piece->setPosition(p);
        trash_in_hand = k;
        openLid();
        break;
    }
    // The opacity serves as the lock: at 150 the mop ignores the touch.
    if (mop->getOpacity() == kUnlocked && mop->getBoundingBox().containsPoint(p)) {
        stop_tool_effect(mop);
        mop->setPosition(p);
        hit_probe->setPosition(p.x, p.y - kMopHead * sy);
        mop_in_hand = true;
        // Picking the mop up already wipes a little; it never finishes the floor by itself.
        int left = dust->getOpacity();
        dust->setOpacity(static_cast<uint8_t>(left <= kAlmostClean ? 0 : left - kScrub));
    }
    return true;
}

void Level_6_Cleaning_view::onTouchMoved(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();

    if (mop_in_hand) {
        mop->setLocalZOrder(5000);
        mop->setPosition(p);
        hit_probe->setPosition(p.x, p.y - kMopHead * sy);
        // Each move event that finds the probe over the stain counts as one scrub, however short
        // the move is.
        if (hit_probe->getBoundingBox().intersectsRect(dust->getBoundingBox())) {
            int left = dust->getOpacity();
            if (left <= kAlmostClean)
                floorClean();
            else
                dust->setOpacity(static_cast<uint8_t>(left - kScrub));
        }
    }

    const int k = trash_in_hand;
    // Both values for an empty hand, 0 and 100, lie outside 1 to 7, so the array is not read with
    // them.
    if (k >= 1 && k <= kTrashCount && image_garbauge[k]->getTag() == kOnFloor) {
        image_garbauge[k]->setPosition(p);
        hit_probe->setPosition(p);
        openLid();
        if (hit_probe->getBoundingBox().intersectsRect(bin_marker->getBoundingBox())) binPiece(k);
    }
}

void Level_6_Cleaning_view::binPiece(int k) {
    eng::Sprite* piece = image_garbauge[k];
    guide_hand->setVisible(false);

    // Up over the bin, then down behind its front, shrinking away.
    piece->setLocalZOrder(1);
    // The rise and the fall take half a second each, so the piece has vanished when the burst
    // comes at 1 second; the lid starts to close half a second later.
    piece->runAction(eng::Sequence::create(
        {eng::MoveTo::create(0.5f, place(115, 484)),
         eng::Spawn::create({eng::MoveTo::create(0.5f, place(120, 250)), eng::ScaleTo::create(0.5f, 0)})}));
    dustbin_cap->runAction(
        eng::Sequence::create({eng::DelayTime::create(1.5f), eng::RotateTo::create(0.5f, 0)}));

    piece->setTag(kInBin);
    // With the hand empty, lifting the finger skips the block in onTouchEnded that would set every
    // piece back to its home and disturb the fall.
    trash_in_hand = kNone;
    inputOff(1.0f);

    burst_x = dustbin->getPositionX();
    burst_y = dustbin->getPositionY();
    scheduleOnce([this](float dt) { partice(dt); }, 1.0f);

    // Each piece counts once, because its tag no longer lets it be picked or carried. The slide
    // starts together with the closing of the lid and takes all three bin parts along by the same
    // distance.
    if (++trash_in_bin == kTrashCount) {
        tool_effect(mop);
        for (eng::Sprite* part : {dustbin_back, dustbin, dustbin_cap})
            part->runAction(eng::Sequence::create(
                {eng::DelayTime::create(1.5f), eng::MoveBy::create(1.0f, {-250 * sx, 0})}));
    }
}

void Level_6_Cleaning_view::floorClean() {
    dust->setOpacity(0);
    burst_x = dust->getPositionX();
    burst_y = dust->getPositionY();
    scheduleOnce([this](float dt) { partice(dt); }, 1.0f);
    inputOff(1.0f);

    mop->setOpacity(kLocked);
    mop->setPosition(mop_home);
    // Without this the next move would find the stain at 0, which is within the limit, and finish
    // the floor again.
    mop_in_hand = false;
    // Called at once, while the burst follows a second later.
    completion_step();
}

void Level_6_Cleaning_view::onTouchEnded(eng::Touch* touch, eng::Event*) {
    // True only for a piece that missed the bin. Its tag still says it is on the floor, so it can
    // be picked again after going home.
    if (trash_in_hand >= 1 && trash_in_hand <= kTrashCount) {
        dustbin_cap->runAction(
            eng::Sequence::create({eng::DelayTime::create(0), eng::RotateTo::create(0.5f, 0)}));
        trash_in_hand = kNone;
        // Binned pieces go home too, but at scale 0 they stay unseen.
        for (int k = 1; k <= kTrashCount; ++k)
            image_garbauge[k]->setPosition(place(trashHome(k).x, trashHome(k).y));
    }
    // Letting go early loses no work: the stain keeps its opacity, and the next scrub goes on from
    // there.
    if (mop_in_hand) {
        mop_in_hand = false;
        mop->setPosition(mop_home);
    }
    eng::Vec2 p = touch->getLocation();
    eng::log("image_garbauge[%d]->setPosition(Vec2(POSX*%2f,%2f));", log_counter, p.x, p.y);
    ++log_counter;
}
