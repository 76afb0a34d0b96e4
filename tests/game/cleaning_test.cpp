/*
 * Drives the cleaning room through simulated touches and game time, then checks node positions,
 * opacity, z, sounds, log lines and the stored level. RoomFixture supplies the room and the
 * gestures; its game clock is shared state, so a test's expectations depend on the time its
 * earlier gestures used up. The tests follow the level's own order: set-up, carrying trash,
 * binning all seven pieces, unlocking the mop, scrubbing and the finish. A last test feeds random
 * drags and checks after each one that the same rules hold.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "activities/Level_6_Cleaning_view.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/Setting_Playarea.h"

using looptest::centreOf;
using test::GameHarness;
using Room = Level_6_Cleaning_view;

namespace {

// A room entered from a store in which "level_open" is `levelOpen`, on a frame of `frame`.
struct RoomFixture {
    // The scale factors map design units of 1024x768 to the window: a 960x640 frame gives sx =
    // 0.9375 and sy = 0.8333. With the default frame both are 1, which is why most tests can use
    // plain design coordinates as touch points.
    explicit RoomFixture(int levelOpen = 6, eng::Size frame = {1024, 768}) : game(options(levelOpen, frame)) {
        looptest::show(game, Room::createScene());
        room = game.screen<Room>();
        eng::Size win = game.director().getWinSize();
        sx = win.width / 1024;
        sy = win.height / 768;
    }
    // Static because it runs in the constructor's initializer list, before any member exists.
    static GameHarness::Options options(int levelOpen, eng::Size frame) {
        return looptest::storeAtLevel(levelOpen, frame);
    }

    bool inputOn() { return game.director().events().isEnabled(); }

    // Carries piece k from its home into the bin's opening and lets go; the finger's lift falls in
    // the second without input and is lost, as a quick child's would be.
    void binPiece(int k) {
        // k runs from 1 to 7. Slot 0 of the array is not used as a piece here.
        eng::Vec2 from = centreOf(room->image_garbauge[k]);
        eng::Vec2 bin = centreOf(room->bin_marker);
        game.down(from.x, from.y);
        game.move((from.x + bin.x) / 2, from.y + 60 * sy);
        game.move(bin.x, bin.y);
        game.up(bin.x, bin.y);
        // Outlasts the second without input, so the next gesture is heard again.
        game.advance(1.1);
    }
    void binAll() {
        for (int k = 1; k <= 7; ++k) binPiece(k);
        // Together with the 1.1 s of the last binPiece, 3.7 s have passed since the seventh piece
        // reached the bin. That covers the 1.5 s wait and the bin's slide, so callers start with
        // the bin gone and the mop free.
        game.advance(2.6);
    }

    // Where the finger goes for the mop's head to be over the dust's centre, give or take `dx`.
    eng::Vec2 overDust(float dx = 0) const {
        // The finger must be 100 design units above the dust because the probe hangs that far
        // below it: a finger at (900, 700) puts the probe at (900, 600).
        return {room->dust->getPositionX() + dx * sx, room->dust->getPositionY() + 100 * sy};
    }
    // Picks the mop up and makes `moves` moves with its head over the dust, without lifting.
    void scrub(int moves) {
        // The press itself already wipes once, so scrub(n) takes 3 * (n + 1) off the dust while
        // enough is left, and scrub(0) is a bare pick-up.
        eng::Vec2 grip = centreOf(room->mop);
        game.down(grip.x, grip.y);
        for (int i = 0; i < moves; ++i) {
            // Alternates between 20 left and 20 right of the centre, so successive moves have
            // different positions and yet stay over the dust.
            eng::Vec2 p = overDust(i % 2 ? 20 : -20);
            game.move(p.x, p.y);
        }
    }

    // A burst is counted by its sound, and the count runs from the start of the game, so tests
    // compare totals: 7 for the trash and an eighth for the clean floor.
    size_t bursts() { return game.audio().countEffect("spa_glitter.mp3"); }
    size_t touchLogs() { return game.log().withPrefix("image_garbauge[").size(); }

    GameHarness game;
    // Points into the scene that the game is showing, so it is of use only while that scene lives.
    Room* room = nullptr;
    float sx = 1, sy = 1;
};

// The parameter is the window size.
class CleaningSetUpTest : public ::testing::TestWithParam<eng::Size> {};

TEST_P(CleaningSetUpTest, RoomIsBuiltInOrderWithTheHandInDesignUnitsAndTheMopLocked) {
    RoomFixture f(6, GetParam());
    Room* r = f.room;
    const float sx = f.sx, sy = f.sy;
    // An assertion that stops the test, since everything after it dereferences the room.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->character, nullptr) << "no baby in the room";
    // 0 is the starting value for an empty hand; after a release or a binning the same state reads
    // 100. Pieces are 1 to 7, so neither can be mistaken for one.
    EXPECT_EQ(r->trash_in_hand, 0);
    EXPECT_EQ(r->trash_in_bin, 0);
    EXPECT_FALSE(r->mop_in_hand);
    EXPECT_EQ(r->log_counter, 1);

    struct Item {
        eng::Sprite* sprite;
        const char* picture;
        eng::Vec2 at;  // window units
        int z;
    };
    // The order of this list is part of the expectation: it is the creation order that the loop
    // below checks. The five entries before the trash also fix the offset used to work out the
    // trash picture names.
    std::vector<Item> items = {
        {r->guide_hand, "Indication_Hand.png", {320.316589f * sx, 272.184265f * sy}, 1000},
        {r->dustbin_back, "Cleaning_view_Dustbin_Back.png", {114.654915f * sx, 230.253235f * sy}, 10},
        {r->dustbin, "Cleaning_view_Dustbin.png", {114.654915f * sx, 230.253235f * sy}, 10},
        {r->dustbin_cap, "Cleaning_view_Dusbin-Cap.png", {60.743607f * sx, 284.164551f * sy}, 10},
        {r->bin_marker, "Cleaning_view_Trash 3.png", {142.608932f * sx, 292.151398f * sy}, 10},
    };
    for (int k = 1; k <= 7; ++k)
        items.push_back(
            {r->image_garbauge[k], nullptr, {Room::trashHome(k).x * sx, Room::trashHome(k).y * sy}, 1000});
    items.push_back({r->dust, "Cleaning_view_Dust.png", {516.993042f * sx, 186.325485f * sy}, 10});
    items.push_back({r->mop, "Cleaning_view_Mop.png", {1005.189941f * sx, 593.655457f * sy}, 50});
    // Starts far outside the window, at x = 927000 design units, so it overlaps nothing until a
    // touch moves it.
    items.push_back({r->hit_probe, "Care_View_Snot.png", {927000 * sx, 426 * sy}, 1000});

    // Besides the panel and the background, the scene holds just these; children are kept sorted by z,
    // so the creation order shows where z is equal (the bin's front over its back, for one).
    const auto& kids = r->getChildren();
    // 5 entries, 7 pieces and 3 more make 15, and with the panel and background 17 children. A
    // stray extra node fails here.
    ASSERT_EQ(kids.size(), 2 + items.size());
    auto slot = [&](const eng::Node* n) { return std::find(kids.begin(), kids.end(), n) - kids.begin(); };
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(it.sprite->getParent(), r);
        // Only neighbours in the list with the same z are compared; where z differs, sorting
        // decides and creation order tells nothing.
        if (i > 0 && items[i - 1].z == it.z) {
            EXPECT_LT(slot(items[i - 1].sprite), slot(it.sprite));
        }
        // Piece 1 sits at index 5, so i - 4 gives its number, up to index 11 for piece 7. The bin
        // marker borrows the picture of piece 3 but is named explicitly.
        std::string picture =
            it.picture ? it.picture : "Cleaning_view_Trash " + std::to_string(i - 4) + ".png";
        EXPECT_EQ(it.sprite->getPictureName(), picture);
        EXPECT_NEAR(it.sprite->getPositionX(), it.at.x, 1e-3);
        EXPECT_NEAR(it.sprite->getPositionY(), it.at.y, 1e-3);
        EXPECT_EQ(it.sprite->getLocalZOrder(), it.z);
        float scale = it.sprite == r->hit_probe ? 3 : 1;
        EXPECT_FLOAT_EQ(it.sprite->getScaleX(), scale * sx);
        EXPECT_FLOAT_EQ(it.sprite->getScaleY(), scale * sy);
        EXPECT_EQ(it.sprite->isVisible(), it.sprite != r->bin_marker && it.sprite != r->hit_probe);
    }
    // Tag 1 marks a piece still on the floor; binning changes it to 100.
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(r->image_garbauge[k]->getTag(), 1);
    EXPECT_EQ(Room::trashHome(7), eng::Vec2(760.592346f, 171.350128f));
    EXPECT_FLOAT_EQ(r->guide_hand->getRotation(), 260);
    EXPECT_EQ(r->dustbin_cap->getAnchorPoint(), eng::Vec2(0.1f, 0.85f));
    EXPECT_EQ(r->mop->getAnchorPoint(), eng::Vec2(0.9f, 0.9f));
    // The lift puts the mop back at this saved spot, so it must match the starting position.
    EXPECT_EQ(r->mop_home, r->mop->getPosition());
    EXPECT_EQ(r->dust->getOpacity(), 255);
    // Opacity doubles as the mop's lock: 150 is locked, 255 is unlocked.
    EXPECT_EQ(r->mop->getOpacity(), 150);
    EXPECT_EQ(r->mop->getNumberOfRunningActions(), 0u) << "no hint pulse at set-up";

    // The hand slides to its second spot, by the bin, in 1 s and jumps back, forever; placed like
    // the rest of the room, so on every window it shows the same way and stays inside the window.
    const eng::Vec2 from{320.316589f * sx, 272.184265f * sy}, to{172.559647f * sx, 379.008514f * sy};
    // At 1024x768 the midpoint is about (246.4, 325.6).
    const eng::Vec2 half = (from + to) * 0.5f;
    struct Sample {
        double at;
        eng::Vec2 where;
    };
    double now = 0;
    // The jump is sampled at 1.02 s, not at 1 s sharp, to land after it. In 0.02 s the hand has
    // moved about 3 across and 2 up, well within the tolerance of 6. The sample at 10.5 s shows
    // that the loop neither stops nor drifts.
    for (Sample s :
         {Sample{0.5, half}, Sample{1.02, from}, Sample{1.5, half}, Sample{2.02, from}, Sample{10.5, half}}) {
        // The samples hold absolute times while advance takes a step, hence the difference.
        f.game.advance(s.at - now);
        now = s.at;
        EXPECT_NEAR(r->guide_hand->getPositionX(), s.where.x, 6 * sx) << s.at;
        EXPECT_NEAR(r->guide_hand->getPositionY(), s.where.y, 6 * sy) << s.at;
    }
    const eng::Rect window{0, 0, 1024 * sx, 768 * sy};
    for (int frame = 0; frame < 120; ++frame) {
        f.game.frames(1);
        eng::Rect hand = looptest::worldBox(r->guide_hand);
        // The box is axis-aligned, so having its two opposite corners inside means all of it is
        // inside.
        ASSERT_TRUE(window.containsPoint(hand.origin) && window.containsPoint({hand.maxX(), hand.maxY()}))
            << "the hand leaves the window at frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(CleaningFrames, CleaningSetUpTest,
                         ::testing::Values(eng::Size(1024, 768), eng::Size(960, 640), eng::Size(1136, 640),
                                           eng::Size(568, 320), eng::Size(480, 320)),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             // Test names may not contain a dot, so the sizes are cut to whole
                             // numbers, giving names such as "1024x768".
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

TEST(Cleaning, PieceReleasedAwayFromTheBinGoesHomeAndTheLidCloses) {
    RoomFixture f;
    Room* r = f.room;
    eng::Sprite* piece = r->image_garbauge[4];
    eng::Vec2 home = piece->getPosition();
    // The home position is kept apart from the grip: the piece's position snaps to the finger on
    // the press, so it can no longer be read from the piece afterwards.
    eng::Vec2 grip = centreOf(piece);
    eng::Vec2 handBefore = r->guide_hand->getPosition();

    f.game.down(grip.x, grip.y);
    EXPECT_EQ(r->trash_in_hand, 4);
    EXPECT_NEAR(piece->getPositionX(), grip.x, 1e-3);
    EXPECT_NEAR(piece->getPositionY(), grip.y, 1e-3);
    EXPECT_FLOAT_EQ(r->dustbin_cap->getRotation(), -60) << "the lid opens as soon as a piece is picked";
    f.game.move(600, 450);
    f.game.move(650, 500);
    EXPECT_EQ(piece->getPosition(), eng::Vec2(650, 500));
    EXPECT_EQ(r->hit_probe->getPosition(), eng::Vec2(650, 500));
    EXPECT_NE(r->guide_hand->getPosition(), handBefore) << "the hand keeps showing the way meanwhile";
    f.game.up(650, 500);

    // 100 stands for an empty hand from the first release on.
    EXPECT_EQ(r->trash_in_hand, 100);
    EXPECT_EQ(piece->getPosition(), home);
    EXPECT_EQ(piece->getTag(), 1);
    EXPECT_TRUE(r->guide_hand->isVisible());
    EXPECT_TRUE(f.inputOn());
    f.game.advance(0.25);
    // The lid turns from -60 to 0 in half a second, so after 0.25 s it is halfway; the tolerance
    // of 3 allows for frame steps.
    EXPECT_NEAR(r->dustbin_cap->getRotation(), -30, 3);
    f.game.advance(0.3);
    EXPECT_FLOAT_EQ(r->dustbin_cap->getRotation(), 0);
    // The number in brackets is log_counter, not the piece: piece 4 was carried, yet the first
    // lift logs 1. Two lifts take the counter from 1 to 3.
    EXPECT_EQ(f.game.log().count("image_garbauge[1]->setPosition(Vec2(POSX*650.000000,500.000000));"), 1u);

    // A touch on bare floor claims nothing and still logs, with the next number.
    f.game.tap(500, 600);
    EXPECT_EQ(r->trash_in_hand, 100);
    EXPECT_FLOAT_EQ(r->dustbin_cap->getRotation(), 0);
    EXPECT_EQ(f.game.log().count("image_garbauge[2]->setPosition(Vec2(POSX*500.000000,600.000000));"), 1u);
    EXPECT_EQ(r->log_counter, 3);

    // Where pieces overlap the lowest number is picked.
    r->image_garbauge[7]->setPosition(r->image_garbauge[3]->getPosition());
    eng::Vec2 both = centreOf(r->image_garbauge[3]);
    f.game.down(both.x, both.y);
    EXPECT_EQ(r->trash_in_hand, 3);
    f.game.up(both.x, both.y);
    // Piece 7 was moved by the test and not by a finger, so its return shows that the release
    // resets more than the carried piece.
    EXPECT_EQ(r->image_garbauge[7]->getPosition(), Room::trashHome(7))
        << "the release sends every piece home";
}

TEST(Cleaning, BinnedPieceDropsBehindTheFrontWithInputOffAndABurstASecondLater) {
    RoomFixture f;
    Room* r = f.room;
    eng::Sprite* piece = r->image_garbauge[5];
    eng::Vec2 grip = centreOf(piece);
    eng::Vec2 bin = centreOf(r->bin_marker);

    f.game.down(grip.x, grip.y);
    // 200 to the side of the marker, to show that moving a piece about does not bin it by itself.
    f.game.move(bin.x + 200, bin.y);
    EXPECT_EQ(piece->getTag(), 1) << "not at the opening yet";
    f.game.move(bin.x, bin.y);
    // Binning happens during the move, before the finger lifts, so all the state below has to
    // change at this point.
    EXPECT_EQ(piece->getTag(), 100);
    // Below the 10 of the bin's parts, so the piece is drawn behind them as it falls.
    EXPECT_EQ(piece->getLocalZOrder(), 1);
    EXPECT_EQ(r->trash_in_hand, 100);
    EXPECT_EQ(r->trash_in_bin, 1);
    EXPECT_FALSE(r->guide_hand->isVisible());
    EXPECT_FALSE(f.inputOn());
    f.game.up(bin.x, bin.y);
    EXPECT_EQ(f.touchLogs(), 0u) << "the lift is lost while input is off";

    f.game.advance(0.5);
    // Up over the bin in 0.5 s (within a frame), then down into it, shrinking.
    EXPECT_NEAR(piece->getPositionX(), 115, 10);
    EXPECT_NEAR(piece->getPositionY(), 484, 10);
    EXPECT_EQ(f.bursts(), 0u);
    // Brings the clock to 1.05 s after the binning, just past the second without input.
    f.game.advance(0.55);
    EXPECT_EQ(piece->getPosition(), eng::Vec2(120, 250));
    EXPECT_FLOAT_EQ(piece->getScaleX(), 0);
    EXPECT_TRUE(f.inputOn());
    EXPECT_EQ(f.bursts(), 1u);
    ASSERT_NE(r->current_burst, nullptr);
    EXPECT_EQ(r->current_burst->getPosition(), r->dustbin->getPosition());
    EXPECT_FLOAT_EQ(r->dustbin_cap->getRotation(), -60) << "the lid waits 1.5 s";
    // At 2.05 s both the 1.5 s wait and the half-second turn of the lid are over.
    f.game.advance(1.0);
    EXPECT_FLOAT_EQ(r->dustbin_cap->getRotation(), 0);

    // A binned piece cannot be picked again, not even where it lay, and the bin keeps it.
    eng::Vec2 home = Room::trashHome(5);
    f.game.down(home.x, home.y);
    EXPECT_EQ(r->trash_in_hand, 100);
    f.game.up(home.x, home.y);
    EXPECT_EQ(piece->getTag(), 100);
    EXPECT_EQ(r->trash_in_bin, 1);
    EXPECT_EQ(f.game.key("level_open"), 6);
    EXPECT_FALSE(r->setting_panel->open);
}

// The name becomes part of the test's name, so it must be unique and alphanumeric. The order must
// hold each of 1 to 7 once, since the test expects every tag to end at 100.
struct OrderCase {
    const char* name;
    std::vector<int> order;
};

class CleaningOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CleaningOrderTest, SevenPiecesInAnyOrderUnlockTheMopAndSendTheBinAway) {
    RoomFixture f;
    Room* r = f.room;
    // Taken once, because the locked mop stays where it is throughout the loop.
    eng::Vec2 grip = centreOf(r->mop);
    eng::Vec2 binAt = r->dustbin->getPosition(), capAt = r->dustbin_cap->getPosition();
    const std::vector<int>& order = GetParam().order;
    for (size_t i = 0; i < order.size(); ++i) {
        // The mop stays locked while any trash is on the floor.
        f.game.down(grip.x, grip.y);
        EXPECT_FALSE(r->mop_in_hand) << i;
        f.game.up(grip.x, grip.y);
        EXPECT_EQ(r->dust->getOpacity(), 255);
        f.binPiece(order[i]);
        EXPECT_EQ(r->trash_in_bin, static_cast<int>(i + 1));
        EXPECT_EQ(f.bursts(), i + 1);
    }
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(r->image_garbauge[k]->getTag(), 100) << k;

    // The mop pulses and is unlocked; 1.5 s after the last piece the bin slides 250 to the left.
    EXPECT_EQ(r->mop->getOpacity(), 255);
    EXPECT_GT(r->mop->getNumberOfRunningActions(), 0u);
    // 1.1 s of the last binPiece plus 0.35 make 1.45 s, just short of the 1.5 s wait, so the bin
    // must not have moved yet.
    f.game.advance(0.35);
    EXPECT_EQ(r->dustbin->getPosition(), binAt);
    EXPECT_NEAR(r->mop->getScaleX(), 0.8f, 0.05f);
    EXPECT_NEAR(r->mop->getScaleX(), 0.8f, 0.05f);
    // Now 2.55 s after the last piece, when the slide has ended.
    f.game.advance(1.1);
    for (eng::Sprite* part : {r->dustbin_back, r->dustbin, r->dustbin_cap}) {
        // The lid is placed apart from the bin, so it is measured from its own start: about 60.7 -
        // 250 = -189.3, against 114.7 - 250 = -135.3 for the bin.
        eng::Vec2 start = part == r->dustbin_cap ? capAt : binAt;
        EXPECT_NEAR(part->getPositionX(), start.x - 250, 1e-3);
        EXPECT_EQ(part->getPositionY(), start.y);
    }
    EXPECT_FLOAT_EQ(r->dustbin_cap->getRotation(), 0);
    EXPECT_EQ(f.bursts(), 7u);
    EXPECT_EQ(f.game.key("level_open"), 6) << "the bursts are not counted";
    EXPECT_FALSE(r->setting_panel->open);
}

INSTANTIATE_TEST_SUITE_P(CleaningOrders, CleaningOrderTest,
                         ::testing::Values(OrderCase{"Numbered", {1, 2, 3, 4, 5, 6, 7}},
                                           OrderCase{"Reversed", {7, 6, 5, 4, 3, 2, 1}},
                                           OrderCase{"Mixed", {4, 1, 7, 3, 6, 2, 5}}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// Holds the stored level before the room is played, whether the player has opened the panel
// beforehand, and the stored level expected at the end.
struct FinishCase {
    int levelOpen;
    bool panelOpenedFirst;
    int after;
};

class CleaningFinishTest : public ::testing::TestWithParam<FinishCase> {};

TEST_P(CleaningFinishTest, MopScrubsTheDustAwayAndTheCleanFloorEndsTheLevel) {
    const FinishCase& c = GetParam();
    RoomFixture f(c.levelOpen);
    Room* r = f.room;
    if (c.panelOpenedFirst) {
        looptest::tapNode(f.game, r->setting_panel->buttons[1]);
        f.game.advance(1.5);
    }
    f.binAll();
    // Baseline taken after any tap on the panel, so that only the sound of the finish is counted
    // later.
    size_t taps = f.game.audio().countEffect("Tap.mp3");

    // Picking the mop stops its pulse and takes 3 off the dust; the head rides 100 under the finger.
    f.scrub(0);
    EXPECT_TRUE(r->mop_in_hand);
    EXPECT_EQ(r->mop->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(r->mop->getScaleX(), 1) << "back at its own scale, wherever the pulse was";
    EXPECT_FLOAT_EQ(r->mop->getScaleY(), 1);
    EXPECT_EQ(r->dust->getOpacity(), 252);
    f.game.move(900, 700);
    // Above the pieces and the hand at 1000, so the carried mop is drawn over them.
    EXPECT_EQ(r->mop->getLocalZOrder(), 5000);
    EXPECT_EQ(r->mop->getPosition(), eng::Vec2(900, 700));
    EXPECT_EQ(r->hit_probe->getPosition(), eng::Vec2(900, 600));
    EXPECT_EQ(r->dust->getOpacity(), 252) << "away from the dust nothing is wiped";
    for (int i = 0; i < 40; ++i) {
        eng::Vec2 p = f.overDust(i % 2 ? 20 : -20);
        f.game.move(p.x, p.y);
    }
    // 40 moves at 3 each wipe 120, leaving 132.
    EXPECT_EQ(r->dust->getOpacity(), 252 - 120);
    eng::Vec2 lift = f.overDust();
    f.game.up(lift.x, lift.y);
    EXPECT_FALSE(r->mop_in_hand);
    EXPECT_EQ(r->mop->getPosition(), r->mop_home);
    EXPECT_EQ(r->mop->getOpacity(), 255) << "the mop stays unlocked between strokes";

    // 252 - 120 - 3 (the pick) = 129; 40 more moves leave 9, and the next one finds the floor clean.
    f.scrub(40);
    EXPECT_EQ(r->dust->getOpacity(), 9);
    EXPECT_EQ(f.game.key("level_open"), c.levelOpen);
    EXPECT_TRUE(f.inputOn());
    eng::Vec2 last = f.overDust();
    // With 9 left, this move wipes the rest and ends the level in the same step: mop locked and
    // sent home, input off, panel open, level stored.
    f.game.move(last.x, last.y);
    EXPECT_EQ(r->dust->getOpacity(), 0);
    EXPECT_FALSE(r->mop_in_hand);
    EXPECT_EQ(r->mop->getOpacity(), 150);
    EXPECT_EQ(r->mop->getPosition(), r->mop_home);
    EXPECT_FALSE(f.inputOn());
    EXPECT_TRUE(r->setting_panel->open);
    EXPECT_EQ(f.game.key("level_open"), c.after);
    // The line is logged only when the stored level really changes.
    EXPECT_EQ(f.game.log().count("ferrow level_open=7"), c.after != c.levelOpen ? 1u : 0u);
    // The finish plays the tap sound when it opens the panel itself; a panel that is open already
    // stays open without it.
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), taps + (c.panelOpenedFirst ? 0 : 1));
    f.game.up(last.x, last.y);

    EXPECT_EQ(f.bursts(), 7u);
    f.game.advance(1.05);
    EXPECT_TRUE(f.inputOn());
    // The last burst comes with the return of input, a second after the finish, and at the dust
    // instead of the bin.
    EXPECT_EQ(f.bursts(), 8u);
    EXPECT_EQ(r->current_burst->getPosition(), r->dust->getPosition());

    // Nothing reacts any more: the mop is locked and no trash is left.
    f.scrub(5);
    EXPECT_FALSE(r->mop_in_hand);
    f.game.up(500, 300);
    f.game.advance(2.0);
    EXPECT_EQ(f.bursts(), 8u);
    EXPECT_EQ(f.game.key("level_open"), c.after);
    EXPECT_EQ(f.game.log().withPrefix("ferrow level_open=").size(), c.after != c.levelOpen ? 1u : 0u);
    EXPECT_TRUE(r->setting_panel->open);
    // A second store read from the same folder sees what was saved, not what the running game
    // holds in memory.
    eng::SettingsStore reread(f.game.savedFolder());
    EXPECT_EQ(reread.getInt("level_open"), c.after) << "flushed";
}

// Of these stores only the one at 6 moves on to 7. One already at 7 is not raised again, and one
// at 3 is left alone even though the room was completed.
INSTANTIATE_TEST_SUITE_P(CleaningLevels, CleaningFinishTest,
                         ::testing::Values(FinishCase{6, false, 7}, FinishCase{6, true, 7},
                                           FinishCase{7, false, 7}, FinishCase{3, false, 3}));

TEST(Cleaning, TouchesOnTheMopWipeButOnlyAMoveOverTheDustFinishes) {
    RoomFixture f;
    Room* r = f.room;
    f.binAll();
    eng::Vec2 grip = centreOf(r->mop);
    // Each tap wipes 3 by its press: 82 * 3 = 246, and 255 - 246 = 9.
    for (int i = 0; i < 82; ++i) f.game.tap(grip.x, grip.y);
    EXPECT_EQ(r->dust->getOpacity(), 9);
    f.game.tap(grip.x, grip.y);
    EXPECT_EQ(r->dust->getOpacity(), 0) << "10 or less is wiped away at once";
    // A clean floor alone does not end the level: the mop stays unlocked until a move finds the
    // dust gone.
    EXPECT_EQ(r->mop->getOpacity(), 255);
    EXPECT_EQ(f.game.key("level_open"), 6);
    EXPECT_FALSE(r->setting_panel->open);
    EXPECT_EQ(f.bursts(), 7u);

    // The press finds nothing left to wipe; the single move over the dust then triggers the
    // finish.
    f.scrub(1);
    EXPECT_EQ(r->mop->getOpacity(), 150);
    EXPECT_EQ(f.game.key("level_open"), 7);
    f.game.advance(1.1);
    EXPECT_EQ(f.bursts(), 8u);
}

TEST(Cleaning, RandomFingersNeverBinTwiceNorFinishTwice) {
    // Fixed seeds, shown in the trace, let a failing run be repeated.
    for (uint64_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        RoomFixture f;
        Room* r = f.room;
        eng::Random dice(seed);
        // Gives a whole number from 0 to n - 1.
        auto pick = [&](int n) { return static_cast<float>(dice.next() % static_cast<uint32_t>(n)); };
        // Half the fingers aim at the trash, the bin, the mop or the dust; the rest go anywhere.
        auto point = [&]() -> eng::Vec2 {
            int aim = static_cast<int>(pick(8));
            // Aims 0 to 6 pass a coin toss before choosing a piece, so 7 in 16 points go to trash,
            // 2 in 16 to the mop and 7 in 16 anywhere.
            eng::Vec2 p = aim <= 6 && pick(2) ? centreOf(r->image_garbauge[aim + 1])
                          : aim == 7          ? centreOf(r->mop)
                                              : eng::Vec2(pick(1024), pick(768));
            return p + eng::Vec2(pick(21) - 10, pick(21) - 10);
        };
        int dust = 255;
        for (int step = 0; step < 600; ++step) {
            // Two drags in three end at the bin; the others end over the dust, up to 100 to either
            // side.
            eng::Vec2 a = point(), b = pick(3) ? centreOf(r->bin_marker) : f.overDust(pick(200) - 100);
            f.game.drag(a.x, a.y, b.x, b.y, 1 + static_cast<int>(pick(12)), 0.05 * (1 + pick(10)));
            // One step in four waits a second, so some drags start with input back on and others
            // may fall in the time without it.
            if (pick(4) == 0) f.game.advance(1.0);

            int binned = 0;
            for (int k = 1; k <= 7; ++k) binned += r->image_garbauge[k]->getTag() == 100;
            // A piece binned twice would raise the counter without adding a tag, and the two would
            // part here.
            ASSERT_EQ(r->trash_in_bin, binned);
            ASSERT_LE(r->dust->getOpacity(), dust) << "the dust never comes back";
            dust = r->dust->getOpacity();
            if (binned < 7) {
                ASSERT_EQ(dust, 255) << "no mopping before the trash is in";
            }
            // All three conditions are needed: the mop is also at 150 before it is first unlocked,
            // and taps can bring the dust to 0 before the finish.
            ASSERT_EQ(f.game.key("level_open"),
                      r->mop->getOpacity() == 150 && dust == 0 && binned == 7 ? 7 : 6);
        }
        // These runs all get to the end, and well past it.
        f.game.advance(2.0);
        EXPECT_EQ(f.game.key("level_open"), 7);
        EXPECT_EQ(f.game.log().withPrefix("ferrow level_open=").size(), 1u);
        // Seven for the pieces and one for the floor, however many drags came after the end.
        EXPECT_EQ(f.bursts(), 8u);
    }
}

}  // namespace
