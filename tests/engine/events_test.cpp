#include <functional>

#include "TestSupport.h"

using namespace eng;
using enginetest::EngineTest;

namespace {

class EventsTest : public EngineTest {
protected:
    // A layer with a touch listener that records what it is given.
    struct Probe {
        Layer* layer;
        std::string* trace;
    };
    Layer* probe(Node* parent, int z, const std::string& name, bool claims, bool swallows) {
        Layer* l = Layer::create();
        parent->addChild(l, z);
        auto* t = TouchListener::create();
        t->setSwallowTouches(swallows);
        t->onTouchBegan = [this, name, claims](Touch*, Event*) {
            m_trace += name + ":began ";
            return claims;
        };
        t->onTouchMoved = [this, name](Touch*, Event*) { m_trace += name + ":moved "; };
        t->onTouchEnded = [this, name](Touch*, Event*) { m_trace += name + ":ended "; };
        director().events().addTouchListener(t, l);
        return l;
    }
    std::string m_trace;
};

TEST_F(EventsTest, TopMostFirstClaimsAndSwallow) {
    probe(scene(), 0, "low", true, false);
    probe(scene(), 10, "high", true, false);
    Layer* mid = probe(scene(), 5, "mid", false, false);
    down(10, 10);
    move(20, 20);
    up(20, 20);
    EXPECT_EQ(m_trace, "high:began mid:began low:began high:moved low:moved high:ended low:ended ");

    m_trace.clear();
    probe(mid, 0, "swallower", true, true);  // a child draws above its parent
    tap(10, 10);
    EXPECT_EQ(m_trace, "high:began swallower:began high:ended swallower:ended ");
}

TEST_F(EventsTest, OnePointerAtATime) {
    // The host passes every finger; the engine follows the first one down until it lifts.
    probe(scene(), 0, "p", true, false);
    down(10, 10, 1);
    down(50, 50, 2);  // a second finger is ignored...
    move(55, 55, 2);
    up(50, 50, 2);    // ...and so is its lift: the first touch goes on
    EXPECT_EQ(m_trace, "p:began ");
    down(70, 70, 3);  // a third one as well
    move(20, 20, 1);
    up(70, 70, 3);
    up(20, 20, 1);
    EXPECT_EQ(m_trace, "p:began p:moved p:ended ");

    // Once the first finger is up, any finger may start the next touch.
    m_trace.clear();
    down(60, 60, 2);
    up(60, 60, 1);  // a lift of a finger that is not down
    up(60, 60, 2);
    EXPECT_EQ(m_trace, "p:began p:ended ");
}

TEST_F(EventsTest, DispatchOffDropsInputButKeepsEarlierClaims) {
    probe(scene(), 0, "p", true, false);
    Layer* keys = Layer::create();
    scene()->addChild(keys);
    int released = 0;
    auto* kl = KeyListener::create();
    kl->onKeyReleased = [&](KeyCode c, Event*) { released += c == KeyCode::Back; };
    director().events().addKeyListener(kl, keys);

    down(10, 10);
    director().events().setEnabled(false);
    move(20, 20);
    key(KeyCode::Back);
    up(20, 20);  // dropped: the finger is up all the same
    down(30, 30);
    director().events().setEnabled(true);
    move(35, 35);  // the touch that began while off has no claims
    up(35, 35);
    EXPECT_EQ(m_trace, "p:began ");
    EXPECT_EQ(released, 0);
    down(40, 40);
    move(45, 45);
    director().events().setEnabled(false);
    director().events().setEnabled(true);
    up(45, 45);
    key(KeyCode::Back);
    EXPECT_EQ(m_trace, "p:began p:began p:moved p:ended ");
    EXPECT_EQ(released, 1);
}

TEST_F(EventsTest, KeysReachEveryHandlerTopMostFirst) {
    std::string order;
    for (auto [name, z] : {std::pair{"a", 1}, {"b", 3}, {"c", 2}}) {
        Layer* l = Layer::create();
        scene()->addChild(l, z);
        auto* kl = KeyListener::create();
        std::string n = name;
        kl->onKeyReleased = [&order, n](KeyCode, Event*) { order += n; };
        director().events().addKeyListener(kl, l);
    }
    key(KeyCode::Back);
    EXPECT_EQ(order, "bca");
}

class MenuTest : public EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        item = MenuItemImage::create("a.png", "b.png", [this](Ref* sender) {
            ++presses;
            lastSender = sender;
        });
        menu = Menu::create({item});
        menu->setPosition(200, 200);  // the item, 100 x 50, covers 150..250 x 175..225
        holder = Node::create();
        holder->addChild(menu);
        scene()->addChild(holder);
        under = Layer::create();
        scene()->addChild(under, -1);
        auto* t = TouchListener::create();
        t->onTouchBegan = [this](Touch*, Event*) {
            ++underTouches;
            return true;
        };
        director().events().addTouchListener(t, under);
    }
    MenuItemImage* item = nullptr;
    Menu* menu = nullptr;
    Node* holder = nullptr;
    Layer* under = nullptr;
    int presses = 0, underTouches = 0;
    Ref* lastSender = nullptr;
};

TEST_F(MenuTest, PressRunsOnReleaseOverTheItemAndSwallows) {
    down(160, 180);
    EXPECT_EQ(presses, 0) << "nothing happens before the finger lifts";
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    up(240, 220);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(lastSender, item);
    EXPECT_EQ(underTouches, 0) << "the menu swallows its touch";

    down(200, 200);
    up(400, 400);  // released away from the item
    EXPECT_EQ(presses, 1);
    tap(300, 300);  // misses the item: goes through
    EXPECT_EQ(underTouches, 1);
}

TEST_F(MenuTest, DisabledOrHiddenMenusIgnoreTouches) {
    menu->setEnabled(false);
    tap(200, 200);
    menu->setEnabled(true);
    holder->setVisible(false);  // an invisible ancestor
    tap(200, 200);
    holder->setVisible(true);
    item->setEnabled(false);
    tap(200, 200);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(underTouches, 3);
    item->setEnabled(true);
    tap(200, 200);
    EXPECT_EQ(presses, 1);
}

TEST_F(MenuTest, ItemFiresOnlyIfItsMenuStillTakesTouchesWhenTheFingerLifts) {
    // Between the touch's start and its end the menu is switched off, hidden, or loses the item.
    struct Case {
        const char* what;
        std::function<void(MenuTest&)> change;
    };
    const Case cases[] = {
        {"disabled", [](MenuTest& t) { t.menu->setEnabled(false); }},
        {"hidden", [](MenuTest& t) { t.menu->setVisible(false); }},
        {"ancestor hidden", [](MenuTest& t) { t.holder->setVisible(false); }},
        {"item removed", [](MenuTest& t) { t.item->removeFromParent(); }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        presses = 0;
        down(200, 200);
        c.change(*this);
        frames(2);  // a removed item would be freed by now if the menu did not hold it
        up(200, 200);
        EXPECT_EQ(presses, 0) << c.what;
    }
}

TEST_F(MenuTest, HitTestFollowsTheScaledItem) {
    item->setScale(0.5f);  // now 150+25..250-25
    tap(170, 200);
    EXPECT_EQ(presses, 0);
    tap(180, 200);
    EXPECT_EQ(presses, 1);
}

}  // namespace
