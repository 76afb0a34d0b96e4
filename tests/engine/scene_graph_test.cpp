/*
 * Checks sprites, layers and labels by what they report and by what a frame puts into the
 * director's draw list. The geometry tests set position, scale, rotation and anchor on nodes
 * without a parent in the scene and read the box or world point at once. The drawing tests hang
 * their nodes below scene(), call frames(...) and only then read the quads or texts. Expected
 * numbers rest on the picture sizes, 100 x 50 for a.png and 40 x 40 for b.png.
 */
#include <cmath>

#include "TestSupport.h"

using namespace eng;
using enginetest::EngineTest;

namespace {

class SceneGraphTest : public EngineTest {};

// Corner and size are compared within 0.001, because rotated boxes go through sine and cosine and
// do not come out exact.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.minX(), x, 1e-3);
    EXPECT_NEAR(r.minY(), y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

TEST_F(SceneGraphTest, BoundingBoxFollowsScaleRotationAndAnchorButNotVisibility) {
    struct Case {
        const char* what;
        float sx, sy, rotation;
        Vec2 anchor;
        bool visible;
        // For a 100 x 50 sprite at (500, 300). Plain: 500 - 50 = 450 and 300 - 25 = 275. Scaled by
        // 2 and 0.5 it is 200 x 25, so the corner is 500 - 100 = 400 and 300 - 12.5 = 287.5.
        Rect box;
    } cases[] = {
        {"plain", 1, 1, 0, {0.5f, 0.5f}, true, {450, 275, 100, 50}},
        {"scaled", 2, 0.5f, 0, {0.5f, 0.5f}, true, {400, 287.5f, 200, 25}},
        {"quarter turn", 1, 1, 90, {0.5f, 0.5f}, true, {475, 250, 50, 100}},
        {"invisible", 1, 1, 0, {0.5f, 0.5f}, false, {450, 275, 100, 50}},
        {"scale 0: empty box at the position", 0, 0, 0, {0.5f, 0.5f}, true, {500, 300, 0, 0}},
        {"anchor at the corner", 1, 1, 0, {0, 0}, true, {500, 300, 100, 50}},
        {"negative scale mirrors", -1, 1, 0, {0.5f, 0.5f}, true, {450, 275, 100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite* s = Sprite::create("a.png");  // 100 x 50
        s->setPosition(500, 300);
        s->setScale(c.sx, c.sy);
        s->setRotation(c.rotation);
        s->setAnchorPoint(c.anchor);
        s->setVisible(c.visible);
        expectRect(s->getBoundingBox(), c.box.minX(), c.box.minY(), c.box.size.width, c.box.size.height);
    }
    // A 45 degree turn grows the box to the square's diagonal extent.
    Sprite* b = Sprite::create("b.png");
    b->setPosition(100, 100);
    b->setRotation(45);
    // Half a side is 20, so a corner lies about 28.28 from the centre and the box runs from about
    // 71.72 to 128.28 on both axes.
    float half = 20 * std::sqrt(2.0f);
    expectRect(b->getBoundingBox(), 100 - half, 100 - half, 2 * half, 2 * half);
}

TEST_F(SceneGraphTest, ZeroScaleBoxIntersectsOnlyAroundItsPosition) {
    Sprite* marker = Sprite::create("b.png");  // 40 x 40 around (100, 100): 80..120
    marker->setPosition(100, 100);
    Sprite* bubble = Sprite::create("a.png");
    // With scale 0 the bubble's box is a single point, so the overlap below asks whether that
    // point lies in the marker's box.
    bubble->setScale(0);
    // Edges count as inside: 80 and 120 still touch, 120.5 does not. The first entry names
    // std::pair because bare braces give the compiler no type to deduce.
    for (auto [x, inside] : {std::pair{120.0f, true}, {120.5f, false}, {80.0f, true}, {100.0f, true}}) {
        bubble->setPosition(x, 100);
        EXPECT_EQ(marker->getBoundingBox().intersectsRect(bubble->getBoundingBox()), inside) << x;
    }
}

TEST_F(SceneGraphTest, LayersScaleAboutTheirCentre) {
    Layer* layer = Layer::create();  // window sized, position is its bottom-left corner
    layer->setContentSize({1024, 768});
    layer->setPosition(0, 0);
    layer->setScale(0.5f);
    // The centre (512, 384) stays put: the halved layer is 512 x 384, so its corner moves to 512 -
    // 256 = 256 and 384 - 192 = 192.
    expectRect(layer->getBoundingBox(), 256, 192, 512, 384);
    Sprite* child = Sprite::create("b.png");
    child->setPosition(512, 384);
    layer->addChild(child);
    Vec2 world = child->convertToWorldSpace({20, 20});  // the child's centre
    EXPECT_NEAR(world.x, 512, 1e-3);
    EXPECT_NEAR(world.y, 384, 1e-3);
}

TEST_F(SceneGraphTest, DrawOrderSortsByZThenByArrival) {
    Node* parent = Node::create();
    scene()->addChild(parent);
    // The names carry the z value, m for minus and p for plus, and the order of the calls is the
    // order of arrival.
    auto add = [&](const char* name, int z) {
        Sprite* s = Sprite::create("b.png");
        s->setName(name);
        parent->addChild(s, z);
        return s;
    };
    add("a0", 0);
    add("m1", -1);
    Sprite* b0 = add("b0", 0);
    add("p5", 5);
    add("c0", 0);
    add("m2", -2);
    b0->setLocalZOrder(0);  // unchanged z keeps its place
    frames(1);
    std::string order;
    for (const auto& q : director().drawList().quads) order += q.node->getName() + " ";
    // Had setLocalZOrder counted as a new arrival, b0 would come after c0. The parent is a plain
    // Node and adds no quad of its own.
    EXPECT_EQ(order, "m2 m1 a0 b0 c0 p5 ");

    // An invisible node hides its whole subtree; opacity is the node's own.
    Sprite* child = Sprite::create("b.png");
    child->setName("kid");
    b0->addChild(child);
    b0->setOpacity(100);
    b0->setVisible(false);
    frames(1);
    order.clear();
    for (const auto& q : director().drawList().quads) order += q.node->getName() + " ";
    EXPECT_EQ(order, "m2 m1 a0 c0 p5 ");
    b0->setVisible(true);
    frames(1);
    // kid keeps 255 below a parent at 100, so opacity is not multiplied down the tree as
    // visibility is passed down.
    for (const auto& q : director().drawList().quads) {
        if (q.node == b0) {
            EXPECT_EQ(q.color.a, 100);
        }
        if (q.node == child) {
            EXPECT_EQ(q.color.a, 255);
        }
    }
}

TEST_F(SceneGraphTest, CachedWorldTransformsFollowMovesOfAncestors) {
    Node* parent = Node::create();
    scene()->addChild(parent);
    Sprite* kid = Sprite::create("b.png");
    kid->setPosition(10, 10);
    parent->addChild(kid);
    // This frame lets the kid's transform be cached with the parent at (0, 0); without it the
    // later move would have nothing stale to expose.
    frames(1);
    parent->setVisible(false);
    // The parent moves while hidden, and a frame passes without drawing its subtree. The kid must
    // still notice the move once it is shown again.
    parent->setPosition(100, 0);
    frames(1);
    parent->setVisible(true);
    frames(1);
    ASSERT_EQ(director().drawList().quads.size(), 1u);
    // Left edge: parent 100, plus kid 10, minus half of 40 gives 90. A stale transform would give
    // -10.
    EXPECT_NEAR(director().drawList().quads[0].corners[0].x, 100 + 10 - 20, 1e-3);
}

TEST_F(SceneGraphTest, ARevealedLabelDrawsTheWholeTextWithHowMuchShows) {
    Label* label = Label::create("", 20);
    label->setPosition(300, 300);
    scene()->addChild(label);
    const std::string line = "Gr\xC3\xBC\xC3\x9F dich";  // "Grüß dich"
    label->setRevealedString(line, 1);
    const uint32_t version = label->version();
    const Size size = label->getContentSize();
    // Counts are bytes, not characters: 3 and 5 end inside the two-byte ü and ß. The last count,
    // 15, is cut to the line's 11 bytes.
    for (size_t shown : {size_t(3), size_t(5), line.size(), line.size() + 4}) {
        label->setRevealedString(line, shown);
        frames(1);
        EXPECT_EQ(label->getString(), line.substr(0, std::min(shown, line.size())));
        EXPECT_EQ(label->version(), version) << "the same text is not rendered again";
        EXPECT_EQ(label->getContentSize(), size);
        const DrawList& list = director().drawList();
        ASSERT_EQ(list.texts.size(), 1u);
        EXPECT_EQ(list.texts[0].text, line);
        EXPECT_EQ(list.texts[0].shownBytes, std::min(shown, line.size()));
    }
    label->setRevealedString("Tsch\xC3\xBCss", 2);
    EXPECT_NE(label->version(), version);
    // Ends the reveal: a leftover count of 2 must not limit the new text.
    label->setString("ok");
    frames(1);
    EXPECT_EQ(director().drawList().texts[0].text, "ok");
    EXPECT_EQ(director().drawList().texts[0].shownBytes, SIZE_MAX) << "a plain text shows whole";
}

TEST_F(SceneGraphTest, MissingAndBrokenPicturesGiveEmptySpritesAndOneLogLineEach) {
    std::string dir = assetDir();
    {
        std::FILE* f = std::fopen((dir + "/empty.png").c_str(), "wb");
        std::fclose(f);
    }
    enginetest::writePng(dir + "/whole.png", 30, 30);
    std::string whole;
    {
        std::FILE* f = std::fopen((dir + "/whole.png").c_str(), "rb");
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) whole.append(buf, n);
        std::fclose(f);
        std::FILE* t = std::fopen((dir + "/cut.png").c_str(), "wb");
        // The lost 20 bytes are the 12-byte end chunk and 8 bytes before it. The header stays
        // whole, so its size alone would not give the cut away.
        std::fwrite(whole.data(), 1, whole.size() - 20, t);
        std::fclose(t);
        std::FILE* g = std::fopen((dir + "/text.png").c_str(), "wb");
        std::fputs("not a picture", g);
        std::fclose(g);
    }
    for (const char* name : {"nowhere.png", "empty.png", "cut.png", "text.png"}) {
        // Cleared for each name, so the count of one covers this picture only.
        engine().log().clear();
        Sprite* s = Sprite::create(name);
        ASSERT_NE(s, nullptr);
        // A failed picture still gives a usable sprite, not null, with size 0 x 0.
        EXPECT_EQ(s->getContentSize(), Size(0, 0)) << name;
        Sprite::create(name);  // measured once: no second line
        ASSERT_EQ(engine().log().lines().size(), 1u) << name;
        EXPECT_NE(engine().log().lines()[0].find(name), std::string::npos) << engine().log().lines()[0];
    }
    EXPECT_EQ(Sprite::create("whole.png")->getContentSize(), Size(30, 30));
    // Names may not leave the asset folders.
    EXPECT_EQ(director().files().fullPath("../assets/a.png"), "");
    EXPECT_EQ(director().files().fullPath("/etc/passwd"), "");
}

TEST_F(SceneGraphTest, RemovingANodeFromItsOwnCallbackIsSafe) {
    Sprite* s = Sprite::create("b.png");
    scene()->addChild(s);
    bool ran = false;
    // The callback removes the node whose own action is running. The node has to outlive the call,
    // or reading getParent() afterwards would touch freed memory.
    s->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([s, &ran] {
                                       s->removeFromParent();
                                       ran = s->getParent() == nullptr;  // still alive here
                                   })}));
    // Ten frames must be enough to pass the 0.1 s delay, or ran stays false.
    frames(10);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(scene()->getChildren().empty());
}

}  // namespace
