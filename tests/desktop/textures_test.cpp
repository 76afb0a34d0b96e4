// The picture textures of the SDL backend: the budget, what is released when, decoding ahead and
// holding a frame back, on the software renderer in memory.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "../engine/PictureFixtures.h"
#include "engine/Engine.h"
#include "engine/headless/Headless.h"
#include "engine/sdl/TextureCache.h"
#include "engine/sdl/Video.h"

using eng::DrawList;
using eng::DrawQuad;
using eng::sdl::TextureCache;
using Missing = eng::sdl::TextureCache::Missing;

// Allocations through operator new so far, in every thread (allocation_counter.cpp).
long allocationsSoFar();

namespace {

constexpr size_t kSmall = 64 * 64 * 4;  // one test picture's texture

// Calls `step` until it returns true, a millisecond apart, for at most a minute: the decoding
// threads run below the frame's priority, and on a busy machine they may take a while.
template <class Step>
bool eventually(Step step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!step()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        SDL_Delay(1);
    }
    return true;
}

class Textures : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vx-textures-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        files.setSearchPaths({dir});
        eng::setLogSink(&log);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        cache.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        eng::setLogSink(nullptr);
        std::filesystem::remove_all(dir);
    }
    // Pictures p0.png ... of 64 x 64, looked up in order, so their ids are 0, 1, ...
    void makePictures(int n, int side = 64) {
        for (int i = 0; i < n; ++i) {
            std::string name = "p" + std::to_string(i) + ".png";
            fixtures::writeFile(dir + "/" + name, fixtures::png(side, side, {uint8_t(i * 20), 50, 50, 255}));
            ASSERT_EQ(pictures.lookup(name), i);
        }
    }
    void open(TextureCache::Options o) { cache = std::make_unique<TextureCache>(renderer, pictures, o); }
    static DrawList listOf(const std::vector<int>& ids) {
        DrawList list;
        list.beginGroup(eng::DrawGroup::Kind::Plain);
        for (int id : ids) {
            DrawQuad q;
            q.picture = id;
            q.corners[1] = {10, 0};
            q.corners[2] = {10, 10};
            q.corners[3] = {0, 10};
            list.addQuad(q);
        }
        list.endGroup();
        return list;
    }
    // One whole frame: prepare (waiting), the renderer's texture calls, endFrame.
    void frame(const std::vector<int>& drawn, const std::vector<int>& held = {}, uintptr_t scenes = 1) {
        cache->setHeld(held, scenes);
        ASSERT_TRUE(cache->prepare(listOf(drawn), Missing::Wait));
        for (int id : drawn) EXPECT_NE(cache->texture(id), nullptr) << id;
        cache->endFrame();
    }
    bool resident(int id) const { return cache->isResident(id); }

    std::string dir;
    eng::headless::RecordingLog log;
    eng::FileLookup files;
    eng::PictureCache pictures{files};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextureCache> cache;
};

}  // namespace

TEST_F(Textures, TheBudgetReleasesTheLongestUndrawnButNeverWhatTheFrameDraws) {
    makePictures(10);
    open({.budgetBytes = 4 * kSmall, .workers = 0, .keepFrames = 1000, .spareBytes = size_t(64) << 20});
    frame({0, 1, 2, 3});
    EXPECT_EQ(cache->residentBytes(), 4 * kSmall);
    frame({0});        // 0 drawn again: 1, 2, 3 are older
    frame({4, 5, 6});  // three more: over budget, 1, 2, 3 go, in that order
    EXPECT_EQ(cache->residentBytes(), 4 * kSmall);
    EXPECT_EQ(cache->residentCount(), 4u);
    for (int id : {0, 4, 5, 6}) EXPECT_TRUE(resident(id)) << id;
    EXPECT_EQ(cache->peakResidentBytes(), 4 * kSmall) << "room is made before an upload, not after the frame";
    // A frame that needs more than the budget is drawn whole, once over and said once.
    log.clear();
    frame({0, 1, 2, 3, 4, 5, 6, 7});
    frame({0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(cache->residentBytes(), 8 * kSmall);
    EXPECT_EQ(log.withPrefix("textures: one frame draws").size(), 1u);
    frame({9});
    EXPECT_EQ(cache->residentBytes(), 4 * kSmall) << "back within the budget once the frame needs less";
    EXPECT_EQ(cache->peakResidentBytes(), 8 * kSmall);
}

TEST_F(Textures, ATextureReleasedAtAChangeOfScenesGoesToANewPictureOfItsSize) {
    // Making a texture anew touches all of its storage (about 2 ms for a full-screen one): the new
    // screen's pictures take the textures of the old one's of their size, with plain sampling.
    makePictures(3, 512);  // large enough to be kept
    const size_t one = size_t(512) * 512 * 4;
    fixtures::writeFile(dir + "/wide.png", fixtures::png(768, 512, {1, 2, 3, 255}));
    fixtures::writeFile(dir + "/bad.png", fixtures::signature() + fixtures::ihdr(512, 512) +
                                              fixtures::chunk("IDAT", "no deflate here") +
                                              fixtures::chunk("IEND", ""));
    const int wide = pictures.lookup("wide.png"), bad = pictures.lookup("bad.png");
    open({.budgetBytes = size_t(64) << 20, .workers = 1, .keepFrames = 1000, .spareBytes = 0});
    // The frame by hand: asking for a texture counts as drawing it.
    cache->setHeld({}, 1);
    ASSERT_TRUE(cache->prepare(listOf({0, 1}), Missing::Wait));
    SDL_Texture* first = cache->texture(0);
    ASSERT_NE(cache->texture(1), nullptr);
    ASSERT_EQ(SDL_SetTextureScaleMode(first, SDL_ScaleModeNearest), 0);
    cache->endFrame();
    cache->setHeld({}, 2);
    ASSERT_TRUE(cache->prepare(listOf({2}), Missing::Wait));
    EXPECT_FALSE(resident(0));
    EXPECT_FALSE(resident(1));
    EXPECT_EQ(cache->texture(2), first) << "an old texture, not a new one";
    SDL_ScaleMode mode = SDL_ScaleModeBest;
    SDL_GetTextureScaleMode(first, &mode);
    EXPECT_EQ(mode, SDL_ScaleModeLinear);
    EXPECT_EQ(cache->residentBytes(), one) << "one picture on its way, one texture kept";
    cache->endFrame();
    // Nothing of its size on the way: it goes at once.
    frame({wide}, {}, 3);
    EXPECT_EQ(cache->residentBytes(), size_t(768) * 512 * 4);
    // Kept for a picture that then fails to decode: gone a few frames later.
    frame({0}, {}, 4);
    cache->setHeld({}, 5);
    ASSERT_TRUE(eventually([&] {
        const bool drawn = cache->prepare(listOf({bad}), Missing::Hold);
        cache->endFrame();
        cache->setHeld({}, 5);
        return drawn;
    }));
    EXPECT_EQ(cache->texture(bad), nullptr);
    for (int i = 0; i < 20; ++i) {
        cache->setHeld({}, 5);
        ASSERT_TRUE(cache->prepare(listOf({bad}), Missing::Hold));
        cache->endFrame();
    }
    EXPECT_EQ(cache->residentBytes(), 0u);
}

TEST_F(Textures, AChangeOfScenesStaysWithinTheBudgetWhenTheNewScenesFit) {
    // On the spot and through a worker (pictures too large to be decoded on the spot).
    for (int side : {64, 512}) {
        SCOPED_TRACE(side);
        const size_t one = size_t(side) * side * 4;
        std::vector<int> p;
        for (int i = 0; i < 10; ++i) {
            std::string name = std::to_string(side) + "_" + std::to_string(i) + ".png";
            fixtures::writeFile(dir + "/" + name, fixtures::png(side, side, {uint8_t(i * 20), 50, 50, 255}));
            p.push_back(pictures.lookup(name));
        }
        open({.budgetBytes = 4 * one, .workers = side > 64, .keepFrames = 1000, .spareBytes = size_t(64) << 20});
        const std::vector<int> first{p[0], p[1], p[2], p[3]}, second{p[4], p[5], p[6], p[7]},
            held{p[4], p[5], p[6], p[7], p[8], p[9]};
        frame(first, first, 1);
        frame({p[0]}, first, 1);
        // The next scene draws four others and holds two more out of sight.
        frame(second, held, 2);
        cache->settle();
        for (int id : second) EXPECT_TRUE(resident(id)) << id;
        EXPECT_EQ(cache->peakResidentBytes(), 4 * one);
        // Drawing what was held out of sight makes room from what is held and not drawn.
        frame({p[8], p[9]}, held, 2);
        cache->settle();
        EXPECT_TRUE(resident(p[8]) && resident(p[9]));
        EXPECT_EQ(cache->peakResidentBytes(), 4 * one);
        EXPECT_TRUE(log.withPrefix("textures: one frame draws").empty());
    }
}

TEST_F(Textures, DecodingAheadStaysWithinTheBudget) {
    makePictures(8);
    open({.budgetBytes = 3 * kSmall, .workers = 0, .keepFrames = 1000, .spareBytes = size_t(64) << 20});
    frame({0}, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(cache->residentBytes(), 3 * kSmall) << "what is held is decoded ahead only while there is room";
    frame({7}, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(resident(7));
    EXPECT_LE(cache->residentBytes(), 3 * kSmall);
}

TEST_F(Textures, AWindowHoldsAFrameWhileItsPicturesDecodeAndAnOffscreenFrameWaits) {
    // Large enough not to be decoded on the spot.
    makePictures(2, 512);
    open({.budgetBytes = size_t(64) << 20, .workers = 1, .keepFrames = 1000, .spareBytes = size_t(64) << 20});
    DrawList list = listOf({0});
    EXPECT_FALSE(cache->prepare(list, Missing::Hold)) << "the worker has only just been given the picture";
    ASSERT_TRUE(eventually([&] { return cache->prepare(list, Missing::Hold); }));
    EXPECT_NE(cache->texture(0), nullptr);
    cache->endFrame();
    // Waiting: ready when prepare returns.
    EXPECT_TRUE(cache->prepare(listOf({0, 1}), Missing::Wait));
    EXPECT_NE(cache->texture(1), nullptr);
    cache->endFrame();
}

TEST_F(Textures, AWindowFrameDecodesSmallPicturesOnTheSpotOnlyWhenThatLetsItBeDrawnAtOnce) {
    makePictures(3);  // small enough to be decoded on the spot
    fixtures::writeFile(dir + "/large.png", fixtures::png(1024, 1024, {9, 9, 9, 255}));
    const int large = pictures.lookup("large.png");
    const TextureCache::Options options{.budgetBytes = size_t(64) << 20, .workers = 1, .keepFrames = 1000,
                                        .spareBytes = size_t(64) << 20};
    // Only small pictures: decoded here, and the frame is drawn at once.
    open(options);
    ASSERT_TRUE(cache->prepare(listOf({0, 1, 2}), Missing::Hold));
    for (int id : {0, 1, 2}) EXPECT_NE(cache->texture(id), nullptr) << id;
    cache->endFrame();
    cache.reset();
    // The frame waits for the large one anyway: the small ones queue behind it on the worker
    // instead of lengthening this frame, and all come in together.
    open(options);
    const DrawList list = listOf({large, 0, 1, 2});
    EXPECT_FALSE(cache->prepare(list, Missing::Hold));
    for (int id : {0, 1, 2}) EXPECT_FALSE(resident(id)) << id;
    ASSERT_TRUE(eventually([&] { return cache->prepare(list, Missing::Hold); }));
    for (int id : {large, 0, 1, 2}) EXPECT_NE(cache->texture(id), nullptr) << id;
    cache->endFrame();
}

TEST_F(Textures, TheFrameThatUploadsWhatAHeldFrameWaitedForIsHeldOnceMoreWhenTheUploadIsLong) {
    makePictures(2, 512);
    // A threshold every upload passes, and none.
    for (double holdAfter : {1e-9, 0.0}) {
        SCOPED_TRACE(holdAfter);
        open({.budgetBytes = size_t(64) << 20, .workers = 1, .keepFrames = 1000,
              .spareBytes = size_t(64) << 20, .holdAfterMillis = holdAfter});
        DrawList list = listOf({0});
        EXPECT_FALSE(cache->prepare(list, Missing::Hold)) << "the worker has only just been given the picture";
        bool drawn = false;
        ASSERT_TRUE(eventually([&] {
            drawn = cache->prepare(list, Missing::Hold);
            return resident(0);
        }));
        EXPECT_EQ(drawn, holdAfter == 0) << "the frame that uploaded it";
        EXPECT_TRUE(cache->prepare(list, Missing::Hold)) << "held once only";
        EXPECT_NE(cache->texture(0), nullptr);
        cache->endFrame();
        // Decoding ahead holds no frame: while a held picture decodes and goes up, every frame
        // that has its own pictures is drawn. (The scenes say what they hold every frame.)
        EXPECT_TRUE(eventually([&] {
            cache->setHeld({1}, 1);
            EXPECT_TRUE(cache->prepare(list, Missing::Hold));
            EXPECT_NE(cache->texture(0), nullptr);
            cache->endFrame();
            return resident(1);
        }));
        cache.reset();
    }
}

TEST_F(Textures, HeldFramesLetGoOfWhatOnlyTheFramesBeforeThemNeeded) {
    // An animation that moves on faster than its pictures decode, as on a slow or busy machine:
    // every frame asks for the next picture and is held for it. Each held frame ends as a drawn
    // one does, so the pictures asked for before are not decoded and kept past the budget.
    const int n = 12;
    makePictures(n, 512);  // large enough to go to the worker
    const size_t one = size_t(512) * 512 * 4;
    open({.budgetBytes = 3 * one, .workers = 1, .keepFrames = 1000, .spareBytes = 0});
    auto frameOf = [&](int id) {
        cache->setHeld({}, 1);
        if (!cache->prepare(listOf({id}), Missing::Hold)) return false;
        EXPECT_NE(cache->texture(id), nullptr) << id;
        cache->endFrame();
        return true;
    };
    for (int i = 0; i < n; ++i) frameOf(i);
    ASSERT_TRUE(eventually([&] { return frameOf(n - 1); }));
    cache->settle();
    EXPECT_TRUE(resident(n - 1));
    EXPECT_LE(cache->peakResidentBytes(), 3 * one);
    EXPECT_LE(cache->uploads(), 4u) << "the pictures only earlier frames asked for are not decoded";
    EXPECT_TRUE(log.withPrefix("textures: one frame draws").empty());
}

TEST_F(Textures, ASpriteWhosePictureIsStillDecodingShowsItsLastOneButANewSpriteHoldsTheFrame) {
    // An animation moving on to a picture not decoded yet, as on a slow machine: the frame is drawn
    // with the sprite's last picture in its place rather than held, so the rest of the screen goes
    // on. A sprite that has drawn nothing yet, or whose last picture has another size, still holds
    // the frame, and so does every sprite right after a change of scenes.
    makePictures(6, 512);  // large enough to go to the worker
    fixtures::writeFile(dir + "/wide.png", fixtures::png(768, 512, {1, 2, 3, 255}));
    const int wide = pictures.lookup("wide.png");
    open({.budgetBytes = size_t(64) << 20, .workers = 1, .keepFrames = 1000, .spareBytes = size_t(64) << 20});
    auto made = [] {
        eng::RefPtr<eng::Node> node(eng::Node::create());
        eng::AutoreleasePool::drain();
        return node;
    };
    eng::RefPtr<eng::Node> spriteNode = made(), otherNode = made();
    const eng::Node* sprite = spriteNode.get();
    const eng::Node* other = otherNode.get();
    auto listFor = [](std::initializer_list<std::pair<const eng::Node*, int>> quads) {
        std::vector<int> ids;
        for (const auto& [node, id] : quads) ids.push_back(id);
        DrawList list = listOf(ids);
        size_t i = 0;
        for (const auto& [node, id] : quads) list.quads[i++].node = node;
        return list;
    };
    // One window frame as the video draws it; the pictures it showed, or nothing when it was held.
    auto show = [&](const DrawList& list, uintptr_t scenes = 1) {
        cache->setHeld({}, scenes);
        std::vector<int> shown;
        if (!cache->prepare(list, Missing::Hold)) return shown;
        DrawList drawn = list;
        for (const TextureCache::StandIn& s : cache->standIns()) drawn.quads[s.quad].picture = s.picture;
        for (const DrawQuad& q : drawn.quads) {
            EXPECT_NE(cache->texture(q.picture), nullptr) << q.picture;
            shown.push_back(q.picture);
        }
        cache->endFrame();
        return shown;
    };
    const DrawList first = listFor({{sprite, 0}});
    EXPECT_TRUE(show(first).empty()) << "a sprite that has drawn nothing yet holds the frame";
    ASSERT_TRUE(eventually([&] { return !show(first).empty(); }));

    const DrawList next = listFor({{sprite, 1}});
    EXPECT_EQ(show(next), std::vector<int>{0}) << "drawn at once, with the sprite's last picture";
    // It moves on again before that one shows: the newest it asked for that is decoded stands in.
    cache->settle();
    EXPECT_EQ(show(listFor({{sprite, 2}})), std::vector<int>{1});
    ASSERT_TRUE(eventually([&] { return show(next) == std::vector<int>{1}; }));

    const DrawList joined = listFor({{sprite, 1}, {other, 3}});
    EXPECT_TRUE(show(joined).empty()) << "a new sprite holds the frame";
    ASSERT_TRUE(eventually([&] { return show(joined) == std::vector<int>{1, 3}; }));

    EXPECT_TRUE(show(listFor({{sprite, wide}, {other, 3}})).empty()) << "another size holds the frame";
    ASSERT_TRUE(eventually([&] { return !show(listFor({{sprite, wide}, {other, 3}})).empty(); }));

    // The other sprite is gone and a new one is made, most likely where it was.
    otherNode = {};
    eng::RefPtr<eng::Node> newcomer = made();
    EXPECT_TRUE(show(listFor({{sprite, wide}, {newcomer.get(), 5}})).empty())
        << "a sprite made after another is gone holds the frame, at whatever address";

    EXPECT_TRUE(show(listFor({{sprite, 4}}), 2).empty()) << "none stands in across a change of scenes";
    EXPECT_TRUE(cache->prepare(listFor({{sprite, 0}}), Missing::Wait));
    EXPECT_TRUE(cache->standIns().empty()) << "a frame that waits draws what it asked for";
    EXPECT_NE(cache->texture(0), nullptr);
    cache->endFrame();
}

TEST_F(Textures, BrokenPicturesNeverHoldAFrameAndSeeThroughIsKnownOnceDecoded) {
    fixtures::writeFile(dir + "/solid.png", fixtures::png(300, 300, {1, 2, 3, 255}));
    fixtures::writeFile(dir + "/glass.png", fixtures::png(300, 300, {1, 2, 3, 254}));
    // The header and chunks are fine; the image data is not deflate: only decoding finds out.
    fixtures::writeFile(dir + "/bad.png", fixtures::signature() + fixtures::ihdr(300, 300) +
                                              fixtures::chunk("IDAT", "no deflate here") +
                                              fixtures::chunk("IEND", ""));
    int solid = pictures.lookup("solid.png"), glass = pictures.lookup("glass.png"), bad = pictures.lookup("bad.png");
    ASSERT_TRUE(pictures.info(bad).ok);
    EXPECT_FALSE(pictures.info(solid).opaque) << "not known from an RGBA header";
    open({.budgetBytes = size_t(64) << 20, .workers = 2, .keepFrames = 1000, .spareBytes = size_t(64) << 20});
    log.clear();
    DrawList list = listOf({solid, glass, bad});
    ASSERT_TRUE(eventually([&] { return cache->prepare(list, Missing::Hold); }))
        << "a picture that fails to decode must not hold frames forever";
    EXPECT_EQ(cache->texture(bad), nullptr);
    EXPECT_NE(cache->texture(solid), nullptr);
    cache->endFrame();
    EXPECT_TRUE(cache->opaque(solid));
    EXPECT_TRUE(pictures.info(solid).opaque);
    EXPECT_FALSE(cache->opaque(glass));
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string& line = log.lines()[0];
    EXPECT_EQ(line.rfind("picture \"bad.png\" is damaged (", 0), 0u) << line;
    EXPECT_NE(line.find("(" + dir + "/bad.png)"), std::string::npos) << line;
    ASSERT_TRUE(cache->prepare(listOf({bad}), Missing::Wait));  // drawn again: not tried again
    EXPECT_EQ(cache->texture(bad), nullptr);
    cache->endFrame();
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(Textures, AnimationFramesAnnouncedAheadAreDecodedBeforeTheyShow) {
    makePictures(5);
    open({.budgetBytes = 100 * kSmall, .workers = 0, .keepFrames = 5, .spareBytes = size_t(64) << 20});
    frame({0}, {0});
    pictures.expectSoon(1);
    pictures.expectSoon(2);
    frame({0}, {0});
    EXPECT_TRUE(resident(1));
    EXPECT_TRUE(resident(2));
    EXPECT_FALSE(resident(3));
    size_t uploads = cache->uploads();
    frame({1}, {0});
    EXPECT_EQ(cache->uploads(), uploads) << "drawing an announced frame costs no decode";
    for (int i = 0; i < 20; ++i) {
        pictures.expectSoon(2);
        frame({0}, {0});
    }
    EXPECT_TRUE(resident(2)) << "kept while it is announced, although no scene holds it yet";
    for (int i = 0; i < 20; ++i) frame({0}, {0});
    EXPECT_FALSE(resident(2)) << "let go soon once it is no longer announced (the animation passed it)";
}

// A headless game engine over a folder of 100 x 100 pictures, drawn through an offscreen video.
struct EngineWithVideo {
    explicit EngineWithVideo(std::initializer_list<const char*> pictures) {
        char tmpl[] = "/tmp/vx-video-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        for (const char* name : pictures) fixtures::writeFile(dir + "/" + name, fixtures::png(100, 100));
        eng::headless::HeadlessEngine::Options o;
        o.settingsFolder = dir + "/store";
        o.assetFolders = {dir};
        engine = std::make_unique<eng::headless::HeadlessEngine>(o);
        video = eng::sdl::Video::openOffscreen({200, 200}, engine->director().pictures());
    }
    ~EngineWithVideo() {
        video.reset();
        engine.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::unique_ptr<eng::headless::HeadlessEngine> engine;
    std::unique_ptr<eng::sdl::Video> video;
};

TEST(VideoTextures, AChangeOfScenesReleasesThePicturesOfTheOldOneAndATransitionKeepsWhatItShows) {
    EngineWithVideo w({"old.png", "old_hidden.png", "new.png", "hidden.png"});
    ASSERT_TRUE(w.video);
    {
        eng::headless::HeadlessEngine& engine = *w.engine;
        eng::Director& d = engine.director();
        eng::sdl::Video* video = w.video.get();
        eng::Scene* first = eng::Scene::create();
        first->addChild(eng::Sprite::create("old.png"));
        eng::Sprite* oldHidden = eng::Sprite::create("old_hidden.png");
        oldHidden->setVisible(false);
        first->addChild(oldHidden);
        d.runWithScene(first);
        engine.runFrames(1);
        video->draw(d.drawList(), *d.getView());
        video->textures().settle();
        const size_t one = 100 * 100 * 4;
        EXPECT_EQ(video->textures().residentBytes(), 2 * one);
        // The next scene holds a hidden sprite too: it is decoded before it is ever shown.
        eng::Scene* second = eng::Scene::create();
        second->addChild(eng::Sprite::create("new.png"));
        eng::Sprite* hidden = eng::Sprite::create("hidden.png");
        hidden->setVisible(false);
        second->addChild(hidden);
        d.replaceScene(eng::Transition::fade(0.5f, second));
        engine.runFrames(1);
        video->draw(d.drawList(), *d.getView());
        video->textures().settle();
        EXPECT_EQ(video->textures().residentBytes(), 3 * one)
            << "during the transition what the old scene shows stays, what it hides goes";
        EXPECT_EQ(video->textures().peakResidentBytes(), 3 * one) << "and it goes before the new ones come";
        engine.runFrames(40);
        video->draw(d.drawList(), *d.getView());
        EXPECT_EQ(video->textures().residentBytes(), 2 * one) << "the old scene's picture is gone";
        EXPECT_TRUE(video->drewLastFrame());
    }
}

TEST(VideoTextures, WarmFramesAllocateNothing) {
    EngineWithVideo w({"a.png", "b.png", "hidden.png", "next.png"});
    ASSERT_TRUE(w.video);
    {
        eng::headless::HeadlessEngine& engine = *w.engine;
        eng::Director& d = engine.director();
        eng::sdl::Video* video = w.video.get();
        // What the per-frame set-up walks: sprites shown, hidden and nested, and a label.
        eng::Scene* scene = eng::Scene::create();
        eng::Sprite* a = eng::Sprite::create("a.png");
        a->addChild(eng::Sprite::create("b.png"));
        scene->addChild(a);
        eng::Sprite* hidden = eng::Sprite::create("hidden.png");
        hidden->setVisible(false);
        scene->addChild(hidden);
        scene->addChild(eng::Label::create("ten", 20));
        d.runWithScene(scene);
        const int next = d.pictures().lookup("next.png");
        auto frames = [&](int n) {
            long allocations = 0;
            for (int i = 0; i < n; ++i) {
                engine.runFrames(1);
                // Frame after frame the next picture of an animation is announced, as one plays.
                d.pictures().expectSoon(next);
                const long before = allocationsSoFar();
                video->draw(d.drawList(), *d.getView());
                video->present();
                allocations += allocationsSoFar() - before;
            }
            return allocations;
        };
        frames(3);
        video->textures().settle();
        frames(3);
        EXPECT_EQ(frames(10), 0);
        EXPECT_TRUE(video->drewLastFrame());
        EXPECT_EQ(video->textures().residentCount(), 4u);
    }
}

#ifdef __GLIBC__
// The C heaps glibc keeps, from its own report.
static int heaps() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) return -1;
    malloc_info(0, out);
    std::fclose(out);
    int n = 0;
    for (const char* p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) ++n;
    std::free(text);
    return n;
}

// Threads that start later (the sound decoder, the picture decoders, the settings writer) allocate
// from the heaps there are, never one of their own that would keep what they free from the rest.
TEST(Heap, AThreadStartedOnceTheHeapIsSetUpGetsNoHeapOfItsOwn) {
    eng::sdl::tuneHeap();
    const int before = heaps();
    ASSERT_GT(before, 0);
    std::thread([] {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 1000; ++i) blocks.emplace_back(new char[100 + i]);
    }).join();
    EXPECT_EQ(heaps(), before);
}
#endif
