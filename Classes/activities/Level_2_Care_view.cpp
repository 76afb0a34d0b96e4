/*
 * Runs five drag tasks on a baby figure. onTouchBegan picks a tool by hit test and notes it in
 * tool_in_hand, onTouchMoved passes every move to that tool's check, and onTouchEnded brings the
 * tool home if its check has not succeeded. A check that succeeds sets tool_in_hand to kNone
 * itself, and that is what keeps the release from disturbing the closing animation. The checks
 * share the hidden hit_probe and drop_marker, whose positions change as the tasks go on. Layout is
 * given in design units and goes through place, while touches and hit tests use window positions.
 */
#include "activities/Level_2_Care_view.h"

namespace {

using Care = Level_2_Care_view;

// Row 0 belongs to pimple 1 and row 16 to pimple 17, since the sprites count from 1. A list longer
// than kPimples does not compile, but a shorter one does, so change the constant and the rows
// together.
const eng::Vec2 kPimpleSpots[Care::kPimples] = {
    {348.270599f, 364.033112f}, {403.180267f, 302.13501f},  {487.042328f, 267.192444f},
    {541.951965f, 325.097198f}, {567.909302f, 244.230209f}, {617.827148f, 314.115265f},
    {666.746643f, 333.084045f}, {406.175354f, 548.729309f}, {503.016052f, 583.671875f},
    {607.843567f, 571.691528f}, {438.122803f, 409.957581f}, {591.869873f, 400.972382f},
    {475.062042f, 344.06604f},  {470.070251f, 229.254852f}, {515.99469f, 452.886963f},
    {536.960205f, 543.737549f}, {444.112915f, 600.643921f},
};

// Three rows that narrow downwards: four flowers near y 190, three near 158 and two near 129.
const eng::Vec2 kFlowerSpots[Care::kFlowers] = {
    {482.050537f, 190.318909f}, {507.00946f, 186.325485f},  {530.970093f, 188.322205f},
    {555.929016f, 193.31398f},  {498.024261f, 158.37149f},  {520.98645f, 157.373093f},
    {542.950317f, 159.369827f}, {503.016052f, 129.419098f}, {527.974976f, 128.420761f},
};

// Home slots of the tools in the side panel, in design units.
constexpr eng::Vec2 kTissueHome{927, 650}, kCreamHome{927, 500}, kNappyPanelHome{927, 380},
    kPowderHome{927, 226}, kDirtyNappyHome{516, 233};
// Where the drop marker stands for each nappy step, in design units.
constexpr eng::Vec2 kBinMouth{113, 321}, kBottom{512.999634f, 160.368179f},
    kPowderSpot{519.988159f, 296.144836f};
// The guide hand's way: from the nappy to the bin, or from the panel to the baby.
constexpr eng::Vec2 kHandOnNappy{521.984802f, 170.351776f}, kHandAtBin{91.69268f, 265.195709f},
    kHandAtPanel{921.327942f, 374.016724f}, kHandOnBaby{524.979919f, 163.363251f};
// Tools that are done leave beyond the right edge.
constexpr float kGoneX = 1200;

// Task state in tags.
constexpr int kRunny = 1, kWiped = 2;
// The change from kPresent to kCreamed is what makes a pimple count once, however long the cream
// rests on it.
constexpr int kPresent = 1, kCreamed = 2;

// Compares whole rectangles, not pixels, so empty corners of a picture count too. Visibility is
// not asked, which is why the invisible probe and marker work as hit areas.
bool hits(const eng::Node* a, const eng::Node* b) {
    return a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

}  // namespace

// i must lie in 1 to kPimples; it is not checked, and 0 would read before the array.
eng::Vec2 Level_2_Care_view::pimpleSpot(int i) {
    return kPimpleSpots[i - 1];
}

// i must lie in 1 to kFlowers, with the same shift by one as for the pimples.
eng::Vec2 Level_2_Care_view::flowerSpot(int i) {
    return kFlowerSpots[i - 1];
}

eng::Scene* Level_2_Care_view::createScene() {
    return eng::Scene::createWith<Level_2_Care_view>();
}

Level_2_Care_view* Level_2_Care_view::create() {
    return eng::makeAutoreleased<Level_2_Care_view>();
}

bool Level_2_Care_view::init() {
    return initActivity();
}

// A tool_in_hand of 0 matches no case in the touch switches, so it acts like kNone until the first
// pick. pimple_total is not set here but in set_Character, together with the pimples it counts.
void Level_2_Care_view::startValues() {
    tool_in_hand = 0;
    pimples_creamed = 0;
    nappy_binned = false;
    powder_done = false;
}

// The given scale only sets the starting size. The throb runs to fixed sizes, 0.3 and 0.5 of m, so
// a hint made with scale 1 shrinks during its first second and then throbs like one made with 0.5.
eng::Sprite* Level_2_Care_view::addHint(eng::Vec2 design, float scale) {
    eng::Sprite* hint = addSprite("Surgery_hint.png", design, 100);
    hint->setScale(scale * sx, scale * sy);
    hint->setVisible(false);
    hint->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(1, 0.3f * m), eng::ScaleTo::create(1, 0.5f * m)})));
    return hint;
}

void Level_2_Care_view::set_Character(float) {
    createFigureContainer();
    // Kept in a field because the burst for the last creamed pimple goes off at this part's
    // position.
    body = addFigurePart("Care_View_Body.png", {537, 235});
    addFigurePart("Care_View_Eye-White-Part.png", {534, 478});
    addFigurePart("Care_View_Left-Eye-ball.png", {468, 475});
    addFigurePart("Care_View_Right-Eye-ball.png", {595, 478});
    addFigurePart("Care_View_Face.png", {532, 511});
    addFigurePart("Care_View_Eye-Lash.png", {533, 495});
    addFigurePart("Care_View_Hair.png", {536, 601});
    addFigurePart("Care_View_Lips Happy.png", {525, 384});

    // The snots hang from their top edge, so they drip downwards.
    snot = addSprite("Care_View_Snot.png", {505, 425}, 100);
    snot->setTag(kRunny);
    snot2 = addSprite("Care_View_Snot.png", {525, 425}, 100);
    for (eng::Sprite* s : {snot, snot2}) {
        s->setAnchorPoint({0.5f, 1});
        s->runAction(eng::RepeatForever::create(
            eng::Sequence::create({eng::ScaleTo::create(1, 0.5f * m), eng::ScaleTo::create(1, m)})));
    }

    for (int i = 1; i <= kFlowers; ++i) {
        flower[i] = addSprite("flower.png", flowerSpot(i), 100);
        flower[i]->setScale(0.1f * m);
        flower[i]->setVisible(false);
        flower[i]->runAction(eng::RepeatForever::create(eng::RotateBy::create(5, 360)));
    }

    dirty_nappy = addSprite("Care_View_Daiper-Dirty.png", kDirtyNappyHome, 100);
    // With the anchor in the middle of the top edge, the nappy hangs below whatever point it is
    // placed at. This holds for its home, the drag and the fall into the bin.
    dirty_nappy->setAnchorPoint({0.5f, 1});

    // The cream counts as finished once pimples_creamed reaches this number, so it must match the
    // pimples built below. Left at 0, the cream could never be picked, because 0 >= 0 already
    // means done.
    pimple_total = kPimples;
    for (int i = 1; i <= pimple_total; ++i) {
        pimple[i] = addSprite("Care_View_Pimple-1.png", pimpleSpot(i), 100);
        pimple[i]->setTag(kPresent);
        cream_dot[i] = addSprite("Surgery_tube_dot.png", pimpleSpot(i), 100);
        cream_dot[i]->setTag(1);
        // Transparent rather than hidden, because creamPimples brings the dab up with a fade,
        // which works on opacity.
        cream_dot[i]->setOpacity(0);
        pimple_hint[i] = addHint(pimpleSpot(i), 0.5f);
    }
    nose_hint = addHint({513, 420}, 1);
    powder_hint = addHint({519, 296}, 1);

    // The hand starts on the dirty nappy because the way to the bin is shown from wherever it
    // stands: that sequence has no placing step before the hand appears, and puts it back here at
    // the end.
    guide_hand = addSprite("Indication_Hand.png", kHandOnNappy, 1000);
    guide_hand->setRotation(60);
    guide_hand->setVisible(false);

    clean_nappy = addSprite("Care_View_Daiper-Normal.png", {517, 169}, 100);
    clean_nappy->setVisible(false);
}

void Level_2_Care_view::world_Design(float) {
    dustbin = addSprite("Care_View_Dustbin.png", {94, 287}, 0);
    dustbin_front = addSprite("Care_View_Dustbin-Front.png", {94, 287}, 100);
    dustbin_cap = addSprite("Care_View_Dustbin-cap.png", {45, 331}, 100);
    // The lid turns about this point near its upper left, so a rotation of -45 swings it open as
    // on a hinge.
    dustbin_cap->setAnchorPoint({0.2f, 0.8f});
    dustbin_cap->setRotation(0);
    drop_marker = addSprite("pimple-Remover-button.png", kBinMouth, 100);
    // The scale sets how near a drop must come: half the picture's width and 0.7 of its height,
    // for each place the marker moves to.
    drop_marker->setScale(0.5f * sx, 0.7f * sy);
    drop_marker->setVisible(false);
}

void Level_2_Care_view::tool_create(float) {
    // Parked far off screen, where it overlaps nothing. The checks that use it move it before they
    // test, so a position left over from an earlier drag does not matter; the triple scale makes
    // hits easier.
    hit_probe = addSprite("Care_View_Snot.png", {927000, 426}, 1000);
    hit_probe->setScale(3 * sx, 3 * sy);
    hit_probe->setVisible(false);
    side_panel = addSprite("Care_View_Side-Penal.png", {927, 426}, 0);
    tissue_box = addSprite("Care_View_Tissue-Box-Penal.png", kTissueHome, 0);
    cream = addSprite("Care_View_Cream.png", kCreamHome, 0);
    // The nappy and the powder get their drawing depth for the drag here, while the tissue and the
    // cream start at 0 and are raised to 500 by their own checks.
    nappy_panel = addSprite("Care_View_Daiper-Penal.png", kNappyPanelHome, 1000);
    powder = addSprite("Care_View_Powder-Penal.png", kPowderHome, 500);
}

void Level_2_Care_view::showFlowers(bool on) {
    for (int i = 1; i <= kFlowers; ++i) flower[i]->setVisible(on);
}

// Goes off at once. The nose and powder tasks write the same two fields themselves and schedule
// partice for later.
void Level_2_Care_view::burstAt(eng::Vec2 at) {
    burst_x = at.x;
    burst_y = at.y;
    partice(1.0f);
}

bool Level_2_Care_view::onTouchBegan(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    auto on = [p](const eng::Node* n) { return n->getBoundingBox().containsPoint(p); };
    auto tap = [] { eng::Director::get()->audio().playEffect("Tap.mp3"); };
    // A finished tool cannot be picked again, also while it still shows on its way off the screen.
    const bool tissueDone = snot->getTag() == kWiped;
    const bool creamDone = pimples_creamed >= pimple_total;

    // The branches exclude each other, so one touch picks at most one tool; where boxes overlap,
    // the earlier branch wins.
    if (!tissueDone && on(tissue_box)) {
        tap();
        tissue_box->setTexture("Care_View_Tissue-use.png");
        tissue_box->setPosition(p);
        tool_in_hand = kTissue;
        nose_hint->setVisible(true);
    } else if (!creamDone && on(cream)) {
        tap();
        cream->setPosition(p);
        cream->setRotation(-90);
        tool_in_hand = kCream;
    } else if (on(dirty_nappy)) {
        tap();
        tool_in_hand = kDirtyNappy;
        dirty_nappy->setPosition(p);
        dustbin_cap->setRotation(-45);
        dirty_nappy->setScale(0.5f * m);
        // The flowers stay through a successful drop and go when the clean nappy is on, or when a
        // missed drag puts the dirty one back.
        showFlowers(true);
    } else if (on(nappy_panel)) {
        tap();
        if (nappy_binned) {
            tool_in_hand = kCleanNappy;
            nappy_panel->setPosition(p);
            // Placed at the panel first, because the hand may still stand on the dirty nappy.
            // Input stays on, so the player can drag while the hand glides.
            guide_hand->runAction(
                eng::Sequence::create({eng::DelayTime::create(0), eng::Place::create(place(kHandAtPanel)),
                                       eng::Show::create(), eng::MoveTo::create(1, place(kHandOnBaby)),
                                       eng::Hide::create(), eng::Place::create(place(kHandAtPanel))}));
        } else {
            // Not yet: the hand shows the dirty nappy the way to the bin, and nothing answers meanwhile.
            inputOff(1.2f);
            // tool_in_hand is left alone, so this tap picks nothing up. The glide lasts 1 second,
            // within the 1.2 seconds without input.
            guide_hand->runAction(eng::Sequence::create(
                {eng::DelayTime::create(0), eng::Show::create(), eng::MoveTo::create(1, place(kHandAtBin)),
                 eng::Hide::create(), eng::Place::create(place(kHandOnNappy))}));
        }
    } else if (!powder_done && on(powder)) {
        tap();
        tool_in_hand = kPowder;
        powder->setPosition(p);
        powder->setRotation(-90);
        powder_hint->setVisible(true);
    }
    return true;
}

void Level_2_Care_view::wipeNose(eng::Vec2 p) {
    hit_probe->setPosition(p);
    tissue_box->setLocalZOrder(500);
    tissue_box->setPosition(p);
    // The first overlap changes the tag, which closes this check and also stops onTouchBegan from
    // picking the tissue again.
    if (snot->getTag() != kRunny || !hits(hit_probe, snot)) return;

    // Cleared before the wipe runs, or the release would put the tissue back in the panel in the
    // middle of it.
    tool_in_hand = kNone;
    snot->setTag(kWiped);
    for (eng::Sprite* s : {snot, snot2}) {
        // The drip repeats for ever and would go on under the fade.
        s->stopAllActions();
        s->runAction(eng::FadeOut::create(0.5f));
    }
    // One rub takes 0.5 + 0.5 = 1 second and ends where it began. Two rubs last 2 seconds, just
    // when the scheduled burst goes off, and the tissue then leaves in another half second.
    auto* rub = eng::Sequence::create(
        {eng::MoveBy::create(0.5f, {-5 * sx, 0}), eng::MoveBy::create(0.5f, {5 * sx, 0})});
    tissue_box->runAction(
        eng::Sequence::create({eng::Place::create(place(505, 425)), eng::Repeat::create(rub, 2),
                               eng::MoveTo::create(0.5f, {kGoneX * sx, p.y})}));
    // Stopped by the burst's first step.
    eng::Director::get()->audio().playEffect("towel_playing.mp3", true);
    burst_x = nose_hint->getPositionX();
    burst_y = nose_hint->getPositionY();
    scheduleOnce([this](float dt) { partice(dt); }, 2.0f);
    nose_hint->setVisible(false);
}

void Level_2_Care_view::creamPimples(eng::Vec2 p) {
    // The probe lies further from the finger than the cream does, so the lower left of the tube
    // does the dabbing. With sx and sy at 1 and the finger at (500, 400), the cream is at (470,
    // 370) and the probe at (420, 340).
    hit_probe->setPosition(p - eng::Vec2(80 * sx, 60 * sy));
    cream->setLocalZOrder(500);
    cream->setPosition(p - eng::Vec2(30 * sx, 30 * sy));
    auto& audio = eng::Director::get()->audio();
    for (int i = 1; i <= pimple_total; ++i) {
        if (pimple[i]->getTag() != kPresent) continue;
        // The first move with the cream lights the hints of all pimples still to do, and the
        // release hides them again.
        pimple_hint[i]->setVisible(true);
        if (!hits(hit_probe, pimple[i])) continue;

        // Cuts off every effect still playing, so quick dabs do not pile up their sounds.
        audio.stopAllEffects();
        audio.playEffect("tube.mp3");
        ++pimples_creamed;
        pimple[i]->setTag(kCreamed);
        pimple_hint[i]->setVisible(false);
        // Timed with the dab below: the dab fades in until 0.5 seconds, covers the pimple until
        // 1.0, and both fade out together until 1.5.
        pimple[i]->runAction(eng::Sequence::create({eng::DelayTime::create(1), eng::FadeOut::create(0.5f)}));
        cream_dot[i]->runAction(eng::Sequence::create(
            {eng::FadeIn::create(0.5f), eng::DelayTime::create(0.5f), eng::FadeOut::create(0.5f)}));
        // The count grows by one per pimple, so it meets the total exactly once, even if a single
        // move covers several pimples.
        if (pimples_creamed == pimple_total) {
            tool_in_hand = kNone;
            burstAt(body->getPosition());
            cream->runAction(eng::MoveTo::create(1, {kGoneX * sx, cream->getPositionY()}));
        }
    }
}

void Level_2_Care_view::binDirtyNappy(eng::Vec2 p) {
    hit_probe->setPosition(p - eng::Vec2(80 * sx, 60 * sy));
    dirty_nappy->setPosition(p);
    dirty_nappy->setScale(0.5f * m);
    // Set again on each move because shakePowder drags the same marker about, and a powder drag
    // may have come first.
    drop_marker->setPosition(place(kBinMouth));
    if (!hits(hit_probe, drop_marker)) return;

    tool_in_hand = kNone;
    burstAt(dustbin_front->getPosition());
    // Between the bin (z 0) and its front (z 100), so it falls in.
    dirty_nappy->setLocalZOrder(9);
    // Half a second to a point above the bin and half a second down into it. The lid below shuts
    // at 1.2 seconds, after the fall has ended at 1.0.
    dirty_nappy->runAction(eng::Sequence::create(
        {eng::MoveTo::create(0.5f, place(94, 484)), eng::MoveTo::create(0.5f, place(94, 289))}));
    // From here on the target is the baby's bottom, ready for the clean nappy that nappy_binned
    // now lets the player pick.
    drop_marker->setPosition(place(kBottom));
    dustbin_cap->runAction(
        eng::Sequence::create({eng::DelayTime::create(1.2f), eng::RotateTo::create(0, 0)}));
    nappy_binned = true;
}

void Level_2_Care_view::putCleanNappyOn(eng::Vec2 p) {
    hit_probe->setPosition(p);
    nappy_panel->setPosition(p);
    if (!hits(hit_probe, drop_marker)) return;

    burstAt(clean_nappy->getPosition());
    tool_in_hand = kNone;
    // The dragged picture gives way to the nappy that set_Character built hidden in its final
    // place, so nothing has to slide from the finger to the baby.
    nappy_panel->setVisible(false);
    clean_nappy->setVisible(true);
    clean_nappy->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(0.3f, 1.1f * sx, 1.1f * sy), eng::ScaleTo::create(0.3f, sx, sy)}));
    showFlowers(false);
    drop_marker->setPosition(place(kPowderSpot));
}

void Level_2_Care_view::shakePowder(eng::Vec2 p) {
    // The drop marker stands in for the powder's hit area here, and stays where the finger leaves it.
    drop_marker->setPosition(p);
    powder->setPosition(p);
    // The fixed side is the hint's own box, which throbs, so how near the powder must come varies
    // slightly from moment to moment.
    if (!hits(drop_marker, powder_hint)) return;

    powder_done = true;
    // The burst goes off where the powder went on, also when this is the first task done.
    burst_x = powder_hint->getPositionX();
    burst_y = powder_hint->getPositionY();
    eng::Director::get()->audio().playEffect("towel_playing.mp3");
    scheduleOnce([this](float dt) { partice(dt); }, 1.0f);
    powder_hint->setVisible(false);
    const eng::Vec2 up{10 * sx, 10 * sy};
    // Two shakes of 0.3 + 0.3 seconds bring the powder back to its place after 1.2 seconds, and it
    // leaves during the next 0.5. The burst comes at 1.0, within the second shake.
    powder->runAction(eng::Sequence::create(
        {eng::MoveBy::create(0.3f, up), eng::MoveBy::create(0.3f, -up), eng::MoveBy::create(0.3f, up),
         eng::MoveBy::create(0.3f, -up), eng::MoveTo::create(0.5f, {kGoneX * sx, powder->getPositionY()})}));
    inputOff(1.0f);
    tool_in_hand = kNone;
}

void Level_2_Care_view::onTouchMoved(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    // The checks run on moves, so a press alone completes no task. Once a check succeeds, the rest
    // of the same drag falls through to the default.
    switch (tool_in_hand) {
        case kTissue:
            wipeNose(p);
            break;
        case kCream:
            creamPimples(p);
            break;
        case kDirtyNappy:
            binDirtyNappy(p);
            break;
        case kCleanNappy:
            putCleanNappyOn(p);
            break;
        case kPowder:
            shakePowder(p);
            break;
        default:
            break;
    }
}

void Level_2_Care_view::onTouchEnded(eng::Touch*, eng::Event*) {
    // The powder hint keeps its state.
    for (int i = 1; i <= pimple_total; ++i) pimple_hint[i]->setVisible(false);
    nose_hint->setVisible(false);

    // A finished task has already put the tool down; only a drag that missed returns its tool.
    switch (tool_in_hand) {
        case kTissue:
            // Picking the tissue swapped its picture, so the picture has to go back along with the
            // position.
            tissue_box->setTexture("Care_View_Tissue-Box-Penal.png");
            tissue_box->setPosition(place(kTissueHome));
            break;
        case kCream:
            cream->setRotation(0);
            cream->setPosition(place(kCreamHome));
            break;
        case kDirtyNappy:
            dustbin_cap->setRotation(0);
            dirty_nappy->setPosition(place(kDirtyNappyHome));
            dirty_nappy->setScale(m);
            showFlowers(false);
            break;
        case kCleanNappy:
            nappy_panel->setRotation(0);
            nappy_panel->setPosition(place(kNappyPanelHome));
            break;
        case kPowder:
            powder->setRotation(0);
            powder->setPosition(place(kPowderHome));
            break;
        default:
            break;
    }
    tool_in_hand = kNone;
}
