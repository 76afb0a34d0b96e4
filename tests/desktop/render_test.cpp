// The SDL backend's drawing: where quads land, which quads share a draw call, the radial clip,
// blend modes, labels, and what a missing picture or font costs. Drawn offscreen, read back as PNG.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/sdl/Layout.h"
#include "engine/sdl/Video.h"

#include <SDL.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using eng::BlendFunc;
using eng::Color4B;
using eng::DrawGroup;
using eng::DrawList;
using eng::DrawQuad;
using eng::Rect;
using eng::Size;
using eng::Vec2;
using eng::sdl::DesignToOutput;
using eng::sdl::Letterbox;

namespace {

DrawQuad quad(Rect r, Color4B color, int picture = -1, BlendFunc blend = BlendFunc::alpha()) {
    DrawQuad q;
    q.picture = picture;
    q.corners[0] = {r.minX(), r.minY()};
    q.corners[1] = {r.maxX(), r.minY()};
    q.corners[2] = {r.maxX(), r.maxY()};
    q.corners[3] = {r.minX(), r.maxY()};
    q.color = color;
    q.blend = blend;
    return q;
}

float fanArea(const std::vector<Vec2>& fan) {
    float area = 0;
    for (size_t i = 1; i + 1 < fan.size(); ++i) {
        Vec2 a = fan[i] - fan[0], b = fan[i + 1] - fan[0];
        area += std::fabs(a.x * b.y - a.y * b.x) * 0.5f;
    }
    return area;
}

TEST(SdlLayout, LetterboxKeepsAspectAndMapsBack) {
    struct Row {
        Size frame, output;
        float scale;
        Vec2 offset;
    };
    const Row rows[] = {
        {{1024, 768}, {1024, 768}, 1, {0, 0}},    {{1024, 768}, {2048, 1536}, 2, {0, 0}},
        {{1024, 768}, {1024, 1000}, 1, {0, 116}}, {{1024, 768}, {512, 768}, 0.5f, {0, 192}},
        {{1136, 640}, {1600, 640}, 1, {232, 0}},
    };
    for (const Row& r : rows) {
        Letterbox b = Letterbox::fit(r.frame, r.output);
        EXPECT_FLOAT_EQ(b.scale, r.scale);
        EXPECT_FLOAT_EQ(b.offset.x, r.offset.x);
        EXPECT_FLOAT_EQ(b.offset.y, r.offset.y);
        Vec2 corner = b.outputToFrame(b.frameToOutput({r.frame.width, r.frame.height}));
        EXPECT_FLOAT_EQ(corner.x, r.frame.width);
        EXPECT_FLOAT_EQ(corner.y, r.frame.height);
    }
    // A pointer in the bars stays on the frame's edge.
    Letterbox b = Letterbox::fit({1024, 768}, {1024, 1000});
    EXPECT_EQ(b.outputToFrame({-40, 10}), Vec2(0, 0));
    EXPECT_EQ(b.outputToFrame({2000, 990}), Vec2(1024, 768));
    EXPECT_EQ(b.outputToFrame({100, 116 + 50}), Vec2(100, 50));
}

TEST(SdlLayout, DesignPointsFollowTheViewAndFlip) {
    // A 1136 x 640 phone shows the 568 x 320 canvas at twice the size, in a window half the frame.
    eng::View view("t", {1136, 640});
    view.setDesignResolution({568, 320}, eng::FitPolicy::ShowAll);
    DesignToOutput m = DesignToOutput::make(view, Letterbox::fit({1136, 640}, {568, 320}));
    EXPECT_EQ(m.apply({0, 0}), Vec2(0, 320));
    EXPECT_EQ(m.apply({568, 320}), Vec2(568, 0));
    // Stretched 1024 x 768 on a 4:3 frame with bars: the canvas fills the frame, the frame is centred.
    eng::View wide("t", {1024, 768});
    wide.setDesignResolution({1024, 768}, eng::FitPolicy::ExactFit);
    DesignToOutput w = DesignToOutput::make(wide, Letterbox::fit({1024, 768}, {1024, 1000}));
    EXPECT_EQ(w.apply({0, 0}), Vec2(0, 884));
    EXPECT_EQ(w.apply({512, 768}), Vec2(512, 116));
    // Letter-boxed design inside the frame: 480 x 320 on 1024 x 768 shows all at 2.1333.
    eng::View box("t", {1024, 768});
    box.setDesignResolution({480, 320}, eng::FitPolicy::ShowAll);
    DesignToOutput b = DesignToOutput::make(box, Letterbox::fit({1024, 768}, {1024, 768}));
    Vec2 p = b.apply({0, 0});
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 768 - (768 - 320 * 1024.f / 480) / 2, 1e-3);
}

TEST(SdlLayout, RunsOfQuadsSharingPictureAndBlendAreOneBatch) {
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    Rect r(0, 0, 10, 10);
    for (int i = 0; i < 3; ++i) list.addQuad(quad(r, {}, 1));
    list.addQuad(quad(r, {}, 1, BlendFunc::additive()));  // same picture, other blend
    list.addQuad(quad(r, {}, 2));
    list.addQuad(quad(r, {}, 1));  // back to picture 1: a new run
    list.addQuad(quad(r, {}));
    list.addQuad(quad(r, {}));  // solid quads batch too
    list.beginGroup(DrawGroup::Kind::RadialClip, 0.3f, {5, 5});
    list.addQuad(quad(r, {}));  // same as the last, but another pass
    list.addQuad(quad(r, {}));
    list.endGroup();
    list.addQuad(quad(r, {}));  // after every group: plain
    std::vector<eng::sdl::Pass> passes;
    ASSERT_EQ(eng::sdl::planPasses(list, passes), 3u);
    auto counts = [](const eng::sdl::Pass& p) {
        std::vector<size_t> c;
        for (auto& b : p.batches) c.push_back(b.count);
        return c;
    };
    EXPECT_FALSE(passes[0].radial);
    EXPECT_EQ(counts(passes[0]), (std::vector<size_t>{3, 1, 1, 1, 2}));
    EXPECT_TRUE(passes[1].radial);
    EXPECT_FLOAT_EQ(passes[1].progress, 0.3f);
    EXPECT_EQ(passes[1].batches[0].first, 8u);
    EXPECT_EQ(counts(passes[1]), (std::vector<size_t>{2}));
    EXPECT_FALSE(passes[2].radial);
    EXPECT_EQ(counts(passes[2]), (std::vector<size_t>{1}));
}

TEST(SdlLayout, UnsweptFanCoversWhatTheSweepLeft) {
    Rect r(0, 0, 200, 100);
    struct Row {
        Vec2 center;
        float progress, area;
    };
    const Row rows[] = {
        {{100, 50}, 0, 20000},
        {{100, 50}, -1, 20000},
        {{100, 50}, 0.25f, 15000},
        {{100, 50}, 0.5f, 10000},
        {{100, 50}, 0.75f, 5000},
        {{100, 50}, 0.875f, 1250},
        // Off centre: half a turn leaves what lies left of the centre.
        {{40, 70}, 0.5f, 4000},
        {{160, 10}, 0.5f, 16000},
        // A centre outside is pulled onto the edge.
        {{-50, 50}, 0.5f, 0},
    };
    for (const Row& row : rows) {
        auto fan = eng::sdl::unsweptFan(r, row.center, row.progress);
        EXPECT_NEAR(fanArea(fan), row.area, 1) << row.center.x << "," << row.center.y << " " << row.progress;
    }
    EXPECT_TRUE(eng::sdl::unsweptFan(r, {100, 50}, 1).empty());
    // Clockwise from twelve o'clock: after a quarter the top-right quarter is gone, the rest remains.
    auto fan = eng::sdl::unsweptFan(Rect(0, 0, 100, 100), {50, 50}, 0.25f);
    for (size_t i = 1; i < fan.size(); ++i) EXPECT_FALSE(fan[i].x > 50.5f && fan[i].y > 50.5f);
}

// Twice the area of each triangle of a batch, summed.
double batchArea(const eng::sdl::TriangleBatch& b) {
    double area = 0;
    const auto& v = b.vertices();
    const auto& idx = b.indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        Vec2 p = v[size_t(idx[i])].pos, q = v[size_t(idx[i + 1])].pos, r = v[size_t(idx[i + 2])].pos;
        area += std::fabs(double(q.x - p.x) * (r.y - p.y) - double(q.y - p.y) * (r.x - p.x)) / 2;
    }
    return area;
}

TEST(SdlLayout, TriangleBatchKeepsOnlyWhatCanShowAndBoundsThePieces) {
    using eng::sdl::Vertex;
    const float inf = INFINITY, nan = NAN;
    auto corners = [](Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
        std::vector<Vertex> v;
        const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const Vec2 p[4] = {a, b, c, d};
        for (int k = 0; k < 4; ++k) v.push_back({p[k], {255, 255, 255, 255}, uv[k]});
        return v;
    };
    auto box = [&](float x0, float y0, float x1, float y1) { return corners({x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}); };
    const float big = 1e30f;
    const struct Row {
        const char* what;
        Rect clip;
        bool software;
        std::vector<Vertex> quad;
        bool drawn;
        double area;        // covered on the canvas
        size_t maxIndices;  // a bound on the pieces
        bool cut = false;   // kept only on the side of the line y = x where x > y
    } rows[] = {
        {"inside", {0, 0, 100, 100}, true, box(10, 10, 30, 40), true, 600, 6},
        {"a corner not a number",
         {0, 0, 100, 100},
         false,
         corners({nan, 0}, {10, 0}, {10, 10}, {0, 10}),
         false,
         0,
         0},
        {"a corner at infinity",
         {0, 0, 100, 100},
         true,
         corners({0, 0}, {inf, 0}, {10, 10}, {0, 10}),
         false,
         0,
         0},
        {"no area", {0, 0, 100, 100}, true, corners({5, 5}, {5, 5}, {5, 5}, {5, 5}), false, 0, 0},
        {"a line", {0, 0, 100, 100}, false, corners({0, 0}, {10, 10}, {20, 20}, {30, 30}), false, 0, 0},
        {"left of the canvas", {0, 0, 100, 100}, true, box(-50, 10, -1, 20), false, 0, 0},
        {"touching its edge", {0, 0, 100, 100}, false, box(100, 10, 140, 20), false, 0, 0},
        {"half out", {0, 0, 100, 100}, false, box(50, 50, 150, 150), true, 2500, 24},
        {"enormous, GL", {0, 0, 1024, 768}, false, box(-big, -big, big, big), true, 1024.0 * 768, 24},
        {"enormous, software", {0, 0, 1024, 768}, true, box(-big, -big, big, big), true, 1024.0 * 768, 600},
        {"enormous on the largest output",
         {0, 0, 16384, 16384},
         true,
         box(-big, -big, big, big),
         true,
         16384.0 * 16384,
         60000},
        {"turned, enormous, software",
         {0, 0, 1024, 768},
         true,
         corners({0, -big}, {big, 0}, {0, big}, {-big, 0}),
         true,
         1024.0 * 768,
         600},
        {"cut along a line", {0, 0, 100, 100}, false, box(0, 0, 100, 100), true, 5000, 24, true},
        {"cut along a line, software", {0, 0, 100, 100}, true, box(0, 0, 100, 100), true, 5000, 24, true},
        {"all on the kept side", {0, 0, 100, 100}, false, box(60, 10, 90, 30), true, 600, 6, true},
        {"all on the other side", {0, 0, 100, 100}, false, box(10, 60, 30, 90), false, 0, 0, true},
        {"cut and clipped", {0, 0, 100, 100}, false, box(-50, -50, 150, 150), true, 5000, 48, true},
    };
    eng::sdl::TriangleBatch batch;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        batch.begin(r.clip, r.software);
        if (r.cut) batch.keepSide({0, 0}, {100, 100}, {100, 0});
        Vertex q[4] = {r.quad[0], r.quad[1], r.quad[2], r.quad[3]};
        EXPECT_EQ(batch.addQuad(q), r.drawn);
        batch.keepAll();
        EXPECT_EQ(batch.empty(), !r.drawn);
        EXPECT_NEAR(batchArea(batch), r.area, r.area * 1e-4);
        EXPECT_LE(batch.indices().size(), r.maxIndices);
        for (const Vertex& v : batch.vertices()) {
            EXPECT_TRUE(r.clip.containsPoint(v.pos)) << v.pos.x << "," << v.pos.y;
            if (r.cut) {
                EXPECT_GE(v.pos.x - v.pos.y, -1e-3f) << v.pos.x << "," << v.pos.y;
            }
            EXPECT_GE(v.uv.x, 0);
            EXPECT_LE(v.uv.x, 1);
        }
        if (!r.software) continue;
        const auto& v = batch.vertices();
        const auto& idx = batch.indices();
        for (size_t i = 0; i < idx.size(); ++i) {
            Vec2 a = v[size_t(idx[i])].pos, b = v[size_t(idx[i - i % 3 + (i + 1) % 3])].pos;
            EXPECT_LE((a - b).length(), batch.maxEdge() * 1.001f);
        }
    }
}

// A picture's alpha from rows of characters: '#' opaque, '+' half, '.' clear.
struct AlphaPicture {
    int w = 0, h = 0;
    std::vector<uint8_t> a;
    explicit AlphaPicture(const std::vector<std::string>& rows, int scale = 1) {
        h = int(rows.size()) * scale;
        w = int(rows[0].size()) * scale;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                char c = rows[size_t(y / scale)][size_t(x / scale)];
                a.push_back(c == '#' ? 255 : c == '+' ? 128 : 0);
            }
    }
    eng::sdl::PictureShape shape() const { return eng::sdl::pictureShape(a.data(), w, h, w, 1); }
};

TEST(SdlLayout, PictureShapeFindsTheMarginsAndTheOpaqueInside) {
    using Box = eng::sdl::PictureShape::Box;
    auto same = [](Box a, Box b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; };
    AlphaPicture opaque({"####", "####"});
    auto s = opaque.shape();
    EXPECT_TRUE(s.opaque);
    ASSERT_EQ(s.innerCount, 1u);
    EXPECT_TRUE(same(s.inner[0], {0, 0, 4, 2}));

    // Clear margins: the box of what shows, a pixel wider on each side that has room.
    AlphaPicture spot({"..........", "..........", "...++++...", "...+##+...", "...++++...", ".........."});
    s = spot.shape();
    EXPECT_FALSE(s.opaque);
    EXPECT_EQ(s.x0, 2);
    EXPECT_EQ(s.y0, 1);
    EXPECT_EQ(s.x1, 8);
    EXPECT_EQ(s.y1, 6);
    EXPECT_EQ(s.innerCount, 0u) << "a 2 x 1 opaque run narrowed by a pixel leaves nothing";

    // The largest opaque rectangles, narrowed by a pixel except where they meet the border; each
    // character stands for 4 x 4 pixels.
    AlphaPicture blocks({"########..", "########..", "########..", "########..", "########..", "..........",
                         "...#####..", "...#####..", "...#####..", "...#####.."},
                        4);
    s = blocks.shape();
    ASSERT_GE(s.innerCount, 2u);
    EXPECT_TRUE(same(s.inner[0], {0, 0, 31, 19}));
    EXPECT_TRUE(same(s.inner[1], {13, 25, 31, 40}));

    AlphaPicture nothing({"....", "...."});
    s = nothing.shape();
    EXPECT_EQ(s.x1 - s.x0, 0);
    EXPECT_EQ(s.innerCount, 0u);
}

TEST(SdlLayout, PreparedQuadsBlendSampleAndTrimOnlyWhereNothingChanges) {
    using eng::sdl::PreparedQuad;
    eng::View view("t", {200, 100});
    const DesignToOutput map = DesignToOutput::make(view, Letterbox::fit({200, 100}, {200, 100}));
    AlphaPicture clearEdge({"......", ".####.", ".####.", "......"});  // 6 x 4, margins a pixel wide
    const auto shape = clearEdge.shape();
    AlphaPicture full({"######", "######", "######", "######"});
    const auto opaque = full.shape();
    const struct Row {
        const char* what;
        Rect where;
        const eng::sdl::PictureShape* shape;
        Color4B colour;
        BlendFunc blend;
        bool blends, nearest;
        Rect drawn;  // output pixels (origin top left)
    } rows[] = {
        {"opaque picture, 1:1 on whole pixels", {10, 20, 6, 4}, &opaque, {}, BlendFunc::alpha(), false, true,
         {10, 76, 6, 4}},
        {"opaque picture, faded", {10, 20, 6, 4}, &opaque, {255, 255, 255, 200}, BlendFunc::alpha(), true, true,
         {10, 76, 6, 4}},
        {"opaque picture, added", {10, 20, 6, 4}, &opaque, {}, BlendFunc::additive(), true, true, {10, 76, 6, 4}},
        {"opaque picture, premultiplied", {10, 20, 6, 4}, &opaque, {}, {1, 0x303}, false, true, {10, 76, 6, 4}},
        {"1:1 between pixels: put on the nearest", {10.4f, 20.6f, 6, 4}, &opaque, {}, BlendFunc::alpha(), false,
         true, {10, 75, 6, 4}},
        {"stretched: filtered", {10, 20, 12, 4}, &opaque, {}, BlendFunc::alpha(), false, false, {10, 76, 12, 4}},
        {"solid colour", {10, 20, 6, 4}, nullptr, {}, BlendFunc::alpha(), false, false, {10, 76, 6, 4}},
        // The clear margin is a pixel wide, and the box keeps a pixel around what shows: nothing to cut.
        {"margins as wide as the filter's reach", {10, 20, 6, 4}, &shape, {}, BlendFunc::alpha(), true, true,
         {10, 76, 6, 4}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DrawQuad q = quad(r.where, r.colour, 1, r.blend);
        PreparedQuad pq;
        ASSERT_TRUE(eng::sdl::prepareQuad(q, map, r.shape, pq));
        EXPECT_EQ(pq.blend, r.blends);
        EXPECT_EQ(pq.nearest, r.nearest);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& v : pq.v) {
            x0 = std::min(x0, v.pos.x), x1 = std::max(x1, v.pos.x);
            y0 = std::min(y0, v.pos.y), y1 = std::max(y1, v.pos.y);
        }
        EXPECT_NEAR(x0, r.drawn.minX(), 1e-3);
        EXPECT_NEAR(y0, r.drawn.minY(), 1e-3);
        EXPECT_NEAR(x1, r.drawn.maxX(), 1e-3);
        EXPECT_NEAR(y1, r.drawn.maxY(), 1e-3);
    }

    // Wide clear margins are cut off, corners and picture coordinates together, also turned.
    AlphaPicture dot({"........", "........", "........", "...##...", "...##...", "........", "........", "........"});
    const auto dotShape = dot.shape();  // shows [2, 6) x [2, 6) of 8 x 8
    for (float degrees : {0.0f, 30.0f}) {
        SCOPED_TRACE(degrees);
        eng::RefPtr<eng::Node> node(eng::Node::create());
        node->setContentSize({80, 80});
        node->setAnchorPoint({0.5f, 0.5f});
        node->setPosition(100, 50);
        node->setRotation(degrees);
        const eng::Affine& t = node->nodeToParentTransform();
        DrawQuad q = quad({0, 0, 1, 1}, {}, 1, BlendFunc::additive());
        const Vec2 local[4] = {{0, 0}, {80, 0}, {80, 80}, {0, 80}};
        for (int k = 0; k < 4; ++k) q.corners[k] = t.apply(local[k]);
        PreparedQuad pq;
        ASSERT_TRUE(eng::sdl::prepareQuad(q, map, &dotShape, pq));
        EXPECT_NEAR(pq.v[0].uv.x, 0.25f, 1e-6);
        EXPECT_NEAR(pq.v[2].uv.x, 0.75f, 1e-6);
        EXPECT_NEAR((pq.v[1].pos - pq.v[0].pos).length(), 40, 1e-3) << "half the side is left";
        Vec2 mid = (pq.v[0].pos + pq.v[2].pos) * 0.5f;
        EXPECT_NEAR(mid.x, 100, 1e-3);
        EXPECT_NEAR(mid.y, 50, 1e-3);
        eng::sdl::Shortcuts none{false, false, false, false};
        ASSERT_TRUE(eng::sdl::prepareQuad(q, map, &dotShape, pq, none));
        EXPECT_NEAR((pq.v[1].pos - pq.v[0].pos).length(), 80, 1e-3) << "without the shortcut, all of it";
    }
    // A quad of only clear pixels draws nothing.
    AlphaPicture clear({"....", "...."});
    const auto clearShape = clear.shape();
    eng::sdl::PreparedQuad pq;
    EXPECT_FALSE(eng::sdl::prepareQuad(quad({10, 20, 4, 2}, {}, 1), map, &clearShape, pq));
    eng::AutoreleasePool::drain();  // the nodes went to the pool, and no director drains it here
}

TEST(SdlLayout, LaterOpaqueQuadsHideWhatLiesUnderThem) {
    using eng::sdl::Cover;
    using eng::sdl::Occlusion;
    using eng::sdl::PreparedQuad;
    auto upright = [](Rect r) {
        PreparedQuad q;
        const Vec2 p[4] = {{r.minX(), r.maxY()}, {r.maxX(), r.maxY()}, {r.maxX(), r.minY()}, {r.minX(), r.minY()}};
        const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k) q.v[k] = {p[k], {255, 255, 255, 255}, uv[k]};
        return q;
    };
    auto cover = [](Rect r) {
        Cover c;
        c.rects[c.count++] = r;
        return c;
    };
    std::vector<PreparedQuad> quads = {
        upright({0, 0, 100, 100}),  // the background
        upright({30, 30, 10, 10}),  // wholly under the cover
        upright({70, 30, 40, 10}),  // partly under it
        upright({20, 20, 60, 60}),  // the cover itself
        upright({0, 0, 100, 100}),  // drawn after: hidden by nothing
    };
    PreparedQuad turned = upright({40, 40, 10, 10});
    turned.v[1].pos.x += 3;  // no longer upright: only hidden whole or not at all
    quads.insert(quads.begin() + 1, turned);
    std::vector<Cover> covers(quads.size());
    covers[4] = cover({20, 20, 60, 60});
    Occlusion o;
    o.plan(quads, covers);
    EXPECT_EQ(o.fate(0), Occlusion::Fate::Pieces);
    float area = 0;
    for (size_t i = 0; i < o.pieceCount(0); ++i) {
        const Rect& p = o.pieces(0)[i];
        area += p.size.width * p.size.height;
        EXPECT_FALSE(p.intersectsRect(Rect(20.5f, 20.5f, 59, 59))) << "no piece under the cover";
    }
    EXPECT_FLOAT_EQ(area, 100 * 100 - 60 * 60);
    EXPECT_EQ(o.fate(1), Occlusion::Fate::Hidden) << "turned but inside";
    EXPECT_EQ(o.fate(2), Occlusion::Fate::Hidden);
    EXPECT_EQ(o.fate(3), Occlusion::Fate::Pieces);
    EXPECT_EQ(o.fate(4), Occlusion::Fate::Whole);
    EXPECT_EQ(o.fate(5), Occlusion::Fate::Whole);

    // A piece keeps its picture coordinates where they were.
    PreparedQuad piece = eng::sdl::cropQuad(quads[0], {0, 80, 100, 20});
    EXPECT_NEAR(piece.v[3].uv.y, 0.8f, 1e-6);
    EXPECT_NEAR(piece.v[0].uv.y, 1.0f, 1e-6);
}

TEST(SdlLayout, CroppingAQuarterTurnedQuadKeepsItsTextureCoordinatesInThePicture) {
    // A picture turned by a quarter, its corners a rounding off upright (as a turned sprite's are):
    // corner 1 lies above corner 0, corner 3 beside it.
    using eng::sdl::PreparedQuad;
    using eng::sdl::Vertex;
    PreparedQuad q;
    const Vec2 pos[4] = {{10, 50}, {10.0004f, 10}, {50, 10.0003f}, {50.0002f, 50}};
    const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) q.v[k] = Vertex{pos[k], {255, 255, 255, 255}, uv[k]};
    // Its right half, as a piece beside something that hides the rest.
    const PreparedQuad piece = eng::sdl::cropQuad(q, {30, 0, 40, 60});
    for (const Vertex& v : piece.v) {
        EXPECT_GE(v.uv.x, 0.0f);
        EXPECT_LE(v.uv.x, 1.0f);
        EXPECT_GE(v.uv.y, 0.0f);
        EXPECT_LE(v.uv.y, 1.0f);
    }
    // x runs along the picture's v: half way across is v = 0.5, and y along its u.
    EXPECT_NEAR(piece.v[0].uv.y, 0.5f, 1e-3);
    EXPECT_NEAR(piece.v[0].uv.x, 0.0f, 1e-3);
    EXPECT_NEAR(piece.v[1].uv.x, 1.0f, 1e-3);
    EXPECT_NEAR(piece.v[1].uv.y, 0.5f, 1e-3);
}

TEST(SdlLayout, ASmallTurnedPictureIsDrawnAsTheUprightRectangleAroundItFromItsMargin) {
    using eng::sdl::PreparedQuad;
    using eng::sdl::TextureMargin;
    using eng::sdl::Vertex;
    // Turned by any angle, the box around a picture stays within the margin; large ones get none.
    const struct {
        int w, h, x, y;
    } margins[] = {{64, 64, 33, 33}, {48, 60, 31, 25}, {1, 1, 2, 2}, {65, 10, 0, 0}, {10, 200, 0, 0}};
    for (const auto& m : margins) {
        const TextureMargin got = TextureMargin::forPicture(m.w, m.h);
        EXPECT_EQ(got.x, m.x) << m.w << " x " << m.h;
        EXPECT_EQ(got.y, m.y) << m.w << " x " << m.h;
    }
    // A 32 x 32 picture in its 100 x 100 texture (margins of 34), its quad turned about (50, 40),
    // scaled by `scale`, a tenth of it clear on each side (trimmed away).
    auto turned = [](float degrees, float scale, float trim, bool margined = true) {
        PreparedQuad q;
        const float r = degrees * 3.14159265f / 180, c = std::cos(r) * 16 * scale,
                    s = std::sin(r) * 16 * scale;
        const Vec2 centre{50, 40}, dx{c, s}, dy{-s, c};
        const float lo = trim, hi = 1 - trim, k = 1 - 2 * trim;
        const Vec2 pos[4] = {centre - dx * k - dy * k, centre + dx * k - dy * k, centre + dx * k + dy * k,
                             centre - dx * k + dy * k};
        const Vec2 uv[4] = {{lo, hi}, {hi, hi}, {hi, lo}, {lo, lo}};
        for (int i = 0; i < 4; ++i) q.v[i] = Vertex{pos[i], {255, 200, 100, 180}, uv[i]};
        q.turnable = true;
        eng::sdl::PictureShape shape;
        shape.width = shape.height = 32;
        if (margined) eng::sdl::toTexture(q, shape, {34, 34});
        return q;
    };
    for (float degrees : {17.0f, 45.0f, 100.0f, 233.0f}) {
        for (float scale : {0.4f, 1.0f, 2.5f}) {
            const PreparedQuad before = turned(degrees, scale, 0.1f);
            PreparedQuad q = before;
            ASSERT_TRUE(eng::sdl::uprightAround(q)) << degrees << " degrees, scale " << scale;
            const Vertex* v = q.v;
            // Upright, around the quad, with the colour it had.
            EXPECT_EQ(v[0].pos.y, v[1].pos.y);
            EXPECT_EQ(v[1].pos.x, v[2].pos.x);
            EXPECT_EQ(v[2].pos.y, v[3].pos.y);
            EXPECT_EQ(v[3].pos.x, v[0].pos.x);
            for (const Vertex& b : before.v) {
                EXPECT_GE(b.pos.x, v[0].pos.x);
                EXPECT_LE(b.pos.x, v[2].pos.x);
                EXPECT_GE(b.pos.y, v[0].pos.y);
                EXPECT_LE(b.pos.y, v[2].pos.y);
                EXPECT_EQ(b.color.a, v[0].color.a);
            }
            // Its coordinates step exactly alike along opposite sides (or the rasteriser would take
            // its triangles apart), stay in the texture, and give each corner of the turned quad
            // the texture coordinate it had.
            EXPECT_EQ(v[1].uv.x - v[0].uv.x, v[2].uv.x - v[3].uv.x);
            EXPECT_EQ(v[1].uv.y - v[0].uv.y, v[2].uv.y - v[3].uv.y);
            EXPECT_EQ(v[3].uv.x - v[0].uv.x, v[2].uv.x - v[1].uv.x);
            EXPECT_EQ(v[3].uv.y - v[0].uv.y, v[2].uv.y - v[1].uv.y);
            const float w = v[2].pos.x - v[0].pos.x, h = v[2].pos.y - v[0].pos.y;
            for (const Vertex& b : before.v) {
                const float tx = (b.pos.x - v[0].pos.x) / w, ty = (b.pos.y - v[0].pos.y) / h;
                const Vec2 at = v[0].uv + (v[1].uv - v[0].uv) * tx + (v[3].uv - v[0].uv) * ty;
                EXPECT_NEAR(at.x, b.uv.x, 1e-5) << degrees << " degrees, scale " << scale;
                EXPECT_NEAR(at.y, b.uv.y, 1e-5) << degrees << " degrees, scale " << scale;
            }
            for (const Vertex& t : q.v) {
                EXPECT_GE(t.uv.x, 0.0f);
                EXPECT_LE(t.uv.x, 1.0f);
                EXPECT_GE(t.uv.y, 0.0f);
                EXPECT_LE(t.uv.y, 1.0f);
            }
        }
    }
    // Left as they are: upright or a quarter turned (nothing to gain), a picture without a margin
    // (the box would reach beyond its texture), and a sliver whose box is mostly empty.
    PreparedQuad upright = turned(0, 1, 0.1f), quarter = turned(90, 1, 0.1f), bare = turned(30, 1, 0, false);
    PreparedQuad sliver = turned(45, 1, 0.1f);
    sliver.v[3].pos = sliver.v[0].pos + (sliver.v[3].pos - sliver.v[0].pos) * 0.05f;
    sliver.v[2].pos = sliver.v[1].pos + (sliver.v[2].pos - sliver.v[1].pos) * 0.05f;
    for (PreparedQuad* q : {&upright, &quarter, &bare, &sliver}) {
        const PreparedQuad was = *q;
        EXPECT_FALSE(eng::sdl::uprightAround(*q));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(q->v[i].pos.x, was.v[i].pos.x);
    }
}

TEST(SdlLayout, GlBatchesKeepEveryQuadsTwoTrianglesTogetherAfterAnOddPiece) {
    // Mesa's rasteriser pairs a call's triangles from its first: after a cut quad that left three
    // triangles, the next whole quad must still start a pair. The software renderer needs no pairs.
    using eng::sdl::Vertex;
    auto box = [](float x0, float y0, float x1, float y1) {
        const Vec2 p[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        Vertex v[4];
        for (int k = 0; k < 4; ++k) v[k] = Vertex{p[k], {255, 255, 255, 255}, uv[k]};
        return std::to_array(v);
    };
    for (bool software : {false, true}) {
        eng::sdl::TriangleBatch batch;
        batch.begin({0, 0, 100, 100}, software, true);
        // Over the canvas's corner: cut to a pentagon, three triangles.
        auto over = box(-10, 80, 20, 110);
        Vertex corner[4] = {over[0], over[1], over[2], over[3]};
        corner[2].pos.x += 5;  // not upright: a clip of it leaves an odd number of triangles
        ASSERT_TRUE(batch.addQuad(corner));
        const size_t before = batch.indices().size();
        auto inside = box(30, 30, 60, 60);
        Vertex whole[4] = {inside[0], inside[1], inside[2], inside[3]};
        ASSERT_TRUE(batch.addQuad(whole));
        const size_t after = batch.indices().size();
        if (software) {
            EXPECT_EQ(after - before, 6u);
        } else {
            EXPECT_EQ((after - 6) % 6, 0u) << "the whole quad starts a pair of triangles";
        }
        // Whatever was added draws the same: any empty triangle covers nothing.
        const auto& v = batch.vertices();
        const auto& i = batch.indices();
        double area = 0;
        for (size_t t = 0; t + 2 < i.size(); t += 3) {
            const Vec2 a = v[size_t(i[t])].pos, b = v[size_t(i[t + 1])].pos, c = v[size_t(i[t + 2])].pos;
            area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        }
        EXPECT_GT(area, 900.0);
    }
}

TEST(SdlLayout, StillLayerHoldsWhatStaysAndTintsByWhatTheyKeepCovering) {
    using eng::sdl::StillLayer;
    const DesignToOutput map{1, 0, -1, 100};  // a 100 x 100 canvas, y down
    const Color4B tint{123, 132, 125, 40};
    auto frame = [&](float inset, Vec2 top) {
        DrawList list;
        list.addQuad(quad({0, 0, 100, 100}, {}, 0));        // a picture
        list.addQuad(quad({inset, inset, 100 - 2 * inset, 100 - 2 * inset}, tint));  // a tint that pulses
        list.addQuad(quad({top.x, top.y, 10, 10}, {}, 1));  // what moves
        return list;
    };
    StillLayer still;
    // Three frames alike before anything counts; what moves never does.
    EXPECT_EQ(still.watch(frame(10, {0, 0}), 3, map), 0u);
    EXPECT_EQ(still.watch(frame(12.5f, {5, 0}), 3, map), 0u);
    EXPECT_EQ(still.watch(frame(11, {9, 0}), 3, map), 2u);
    still.hold(2, map);
    ASSERT_EQ(still.quads(), 2u);
    EXPECT_FALSE(still.tint(0));
    EXPECT_TRUE(still.tint(1));
    // The tint's whole pixels covered in all three frames.
    EXPECT_EQ(still.part(1), Rect(13, 13, 74, 74));

    struct Row {
        const char* what;
        DrawList list;
        DesignToOutput map;
        bool stands;
    };
    DrawList recoloured = frame(11, {20, 20});
    recoloured.quads[0].color = {255, 255, 255, 254};
    DrawList moved = frame(11, {20, 20});
    moved.quads[0].corners[0].x += 0.5f;
    const Row rows[] = {
        {"as held", frame(11, {30, 30}), map, true},
        {"the tint grown", frame(2, {30, 30}), map, true},
        {"the tint shrunk to its part", frame(13, {30, 30}), map, true},
        {"the tint shrunk inside its part", frame(13.5f, {30, 30}), map, false},
        {"the picture recoloured", recoloured, map, false},
        {"the picture moved", moved, map, false},
        {"another output", frame(11, {30, 30}), {2, 0, -2, 200}, false},
        {"fewer quads", DrawList{}, map, false},
    };
    for (const Row& r : rows) EXPECT_EQ(still.stands(r.list, r.map), r.stands) << r.what;

    // A tint that grows where a later held quad lies would be drawn over it: the layer goes.
    StillLayer under;
    auto framed = [&](float inset) {
        DrawList list = frame(inset, {0, 0});
        list.quads[2] = quad({0, 0, 30, 30}, {}, 1);  // held too, at the corner
        return list;
    };
    for (float inset : {31.0f, 32.0f, 31.5f}) under.watch(framed(inset), 3, map);
    under.hold(3, map);
    EXPECT_TRUE(under.stands(framed(31.5f), map));
    EXPECT_FALSE(under.stands(framed(20), map));
}

TEST(SdlLayout, StillLayerHoldsNoQuadOverWhatATintShowsBesideItsPartAndGrowsKeepingWhatItHeld) {
    using eng::sdl::StillLayer;
    const DesignToOutput map{1, 0, -1, 100};  // a 100 x 100 canvas, y down
    const Color4B tint{123, 132, 125, 40};
    // A picture, a tint and then three pictures: across the tint's edge, inside it, outside it.
    auto frame = [&](float tintX) {
        DrawList list;
        list.addQuad(quad({0, 0, 100, 100}, {}, 0));
        list.addQuad(quad({tintX, 20, 50, 50}, tint));
        list.addQuad(quad({60, 30, 30, 10}, {}, 1));
        list.addQuad(quad({30, 30, 10, 10}, {}, 1));
        list.addQuad(quad({0, 80, 10, 10}, {}, 1));
        return list;
    };
    // On whole pixels the tint is held whole: nothing of it is drawn beside, so the picture across
    // its edge is held too, and the layer stands.
    StillLayer whole;
    for (int f = 0; f < 3; ++f) whole.watch(frame(20), 5, map);
    whole.hold(5, map);
    EXPECT_EQ(whole.quads(), 5u);
    EXPECT_TRUE(whole.stands(frame(20), map));

    // Off whole pixels a sliver of it is drawn beside its part each frame, under the picture across
    // its edge: the layer stops before that picture, and what it holds stands.
    StillLayer sliver;
    for (int f = 0; f < 3; ++f) sliver.watch(frame(20.4f), 5, map);
    sliver.hold(5, map);
    EXPECT_EQ(sliver.quads(), 2u);
    EXPECT_TRUE(sliver.stands(frame(20.4f), map));

    // Growing keeps what was held and takes the next quads, as far as holding does.
    StillLayer grown;
    for (int f = 0; f < 3; ++f) grown.watch(frame(20), 5, map);
    grown.hold(2, map);
    EXPECT_FALSE(grown.grow(2, map));
    EXPECT_FALSE(grown.grow(5, {2, 0, -2, 200}));
    ASSERT_TRUE(grown.grow(4, map));
    EXPECT_EQ(grown.quads(), 4u);
    EXPECT_EQ(grown.part(1), Rect(20, 30, 50, 50));
    EXPECT_TRUE(grown.stands(frame(20), map));
    StillLayer stopped;
    for (int f = 0; f < 3; ++f) stopped.watch(frame(20.4f), 5, map);
    stopped.hold(2, map);
    EXPECT_FALSE(stopped.grow(5, map));
    EXPECT_EQ(stopped.quads(), 2u);
}

// Collects log lines.
class LogCapture : public eng::LogSink {
public:
    LogCapture() { eng::setLogSink(this); }
    ~LogCapture() override { eng::setLogSink(nullptr); }
    void write(const std::string& line) override { lines.push_back(line); }
    size_t containing(const std::string& part) const {
        size_t n = 0;
        for (auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
};

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    // Pixel at (x, y), y from the top.
    Color4B at(int x, int y) const {
        const unsigned char* p = &px[static_cast<size_t>((y * w + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
};

::testing::AssertionResult near(Color4B got, Color4B want, int tol = 3) {
    auto d = [](int a, int b) { return std::abs(a - b); };
    if (d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ") want (" << int(want.r)
           << "," << int(want.g) << "," << int(want.b) << ")";
}

// An offscreen frame with pictures from a temporary folder.
class Offscreen : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vx-render-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        files.setSearchPaths({dir});
    }
    void TearDown() override {
        video.reset();
        // No director drains the pool here; the nodes the tests made would outlive them.
        eng::AutoreleasePool::drain();
        std::filesystem::remove_all(dir);
    }
    // A picture of w x h pixels from a function of the pixel.
    template <class F>
    void writePicture(const std::string& name, int w, int h, F colour) {
        std::vector<unsigned char> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Color4B c = colour(x, y);
                px.insert(px.end(), {c.r, c.g, c.b, c.a});
            }
        ASSERT_TRUE(stbi_write_png((dir + "/" + name).c_str(), w, h, 4, px.data(), w * 4));
    }
    void open(Size frame, const std::string& font = eng::sdl::kLabelFont) {
        video = eng::sdl::Video::openOffscreen(frame, pictures, font);
        ASSERT_TRUE(video);
    }
    Image shoot(const DrawList& list, const eng::View& view) {
        Image img;
        std::string path = dir + "/shot.png";
        EXPECT_TRUE(video->saveScreenshot(list, view, path));
        int comp = 0;
        unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &comp, 4);
        EXPECT_NE(data, nullptr);
        if (data) img.px.assign(data, data + img.w * img.h * 4);
        stbi_image_free(data);
        return img;
    }

    std::string dir;
    eng::FileLookup files;
    eng::PictureCache pictures{files};
    std::unique_ptr<eng::sdl::Video> video;
};

TEST_F(Offscreen, QuadsLandWhereTheViewPutsThemClippedToTheCanvas) {
    // Four colours in the picture's quarters: top-left red, top-right green, bottom-left blue,
    // bottom-right white, so a flip or a swap of u and v shows.
    writePicture("quarters.png", 8, 8, [](int x, int y) -> Color4B {
        if (y < 4) return x < 4 ? Color4B{255, 0, 0, 255} : Color4B{0, 255, 0, 255};
        return x < 4 ? Color4B{0, 0, 255, 255} : Color4B{255, 255, 255, 255};
    });
    int pic = pictures.lookup("quarters.png");
    open({200, 100});
    // A 100 x 100 canvas shown whole on a 200 x 100 frame: bars of 50 pixels left and right.
    eng::View view("t", {200, 100});
    view.setDesignResolution({100, 100}, eng::FitPolicy::ShowAll);
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    list.addQuad(quad({0, 0, 50, 50}, {255, 0, 0, 255}));     // bottom-left quarter, red
    list.addQuad(quad({-50, 0, 50, 100}, {0, 255, 0, 255}));  // into the left bar: clipped there
    list.addQuad(quad({50, 50, 50, 50}, {255, 255, 255, 255}, pic));
    list.endGroup();
    Image img = shoot(list, view);
    ASSERT_EQ(img.w, 200);
    ASSERT_EQ(img.h, 100);
    EXPECT_TRUE(near(img.at(60, 60), {255, 0, 0, 255}));  // y is flipped: the bottom left is red
    EXPECT_TRUE(near(img.at(20, 50), {0, 0, 0, 255}));    // the bar stays black, green or not
    EXPECT_TRUE(near(img.at(120, 90), {0, 0, 0, 255}));   // bottom-right of the canvas: nothing
    EXPECT_TRUE(near(img.at(103, 3), {255, 0, 0, 255}));  // picture's top-left
    EXPECT_TRUE(near(img.at(146, 3), {0, 255, 0, 255}));
    EXPECT_TRUE(near(img.at(103, 46), {0, 0, 255, 255}));
    EXPECT_TRUE(near(img.at(146, 46), {255, 255, 255, 255}));
    // The software renderer fills each solid rectangle by itself (red, green), then the picture.
    EXPECT_EQ(video->renderer().drawCalls(), 3u);
}

TEST_F(Offscreen, OneDrawCallPerRunOfQuads) {
    writePicture("a.png", 4, 4, [](int, int) { return Color4B{200, 10, 10, 255}; });
    writePicture("b.png", 4, 4, [](int, int) { return Color4B{10, 200, 10, 255}; });
    int a = pictures.lookup("a.png"), b = pictures.lookup("b.png");
    open({64, 64});
    eng::View view("t", {64, 64});
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    for (int i = 0; i < 500; ++i) list.addQuad(quad({float(i % 60), 0, 4, 4}, {}, a));
    for (int i = 0; i < 500; ++i) list.addQuad(quad({float(i % 60), 20, 4, 4}, {}, b));
    for (int i = 0; i < 10; ++i)
        list.addQuad(quad({float(i), 40, 4, 4}, {}, i % 2 ? b : a));  // ten runs of one
    list.endGroup();
    video->draw(list, view);
    EXPECT_EQ(video->renderer().drawCalls(), 12u);
}

TEST_F(Offscreen, LargePicturesDrawWholeWithoutCracks) {
    // The software renderer is what headless runs use. Big textured triangles once crashed it, and
    // the pieces they are cut into once lost a triangle; every covered pixel must show the picture.
    writePicture("big.png", 1024, 768, [](int, int) { return Color4B{0, 200, 0, 255}; });
    writePicture("tall.png", 200, 320, [](int, int) { return Color4B{0, 200, 0, 255}; });
    open({1024, 768});
    eng::View view("t", {1024, 768});
    const struct {
        const char* picture;
        Rect where;
    } rows[] = {
        {"big.png", {0, 0, 1024, 768}},
        {"tall.png", {763, 298, 240, 330}},
        {"tall.png", {100.5f, 50.25f, 700, 90}},
        {"big.png", {300.3f, 200.7f, 300, 300}},
    };
    for (const auto& row : rows) {
        DrawList list;
        list.beginGroup(DrawGroup::Kind::Plain);
        list.addQuad(quad(row.where, {255, 0, 0, 255}));
        list.addQuad(quad(row.where, {}, pictures.lookup(row.picture)));
        list.endGroup();
        Image img = shoot(list, view);
        size_t red = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) red += img.at(x, y).r > 100;
        EXPECT_EQ(red, 0u) << row.picture << " at " << row.where.origin.x << "," << row.where.origin.y;
    }
    // Turned and shrunk: no crash either, and still one call.
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    DrawQuad turned = quad({0, 0, 1, 1}, {}, pictures.lookup("big.png"));
    turned.corners[0] = {100, 300};
    turned.corners[1] = {700, -50};
    turned.corners[2] = {1000, 450};
    turned.corners[3] = {400, 800};
    list.addQuad(turned);
    list.endGroup();
    video->draw(list, view);
    EXPECT_EQ(video->renderer().drawCalls(), 1u);
}

TEST_F(Offscreen, TurnedAndMirroredPicturesKeepTheirQuarters) {
    // Quarters again; a turn by a multiple of 90 degrees keeps the quad axis-aligned, which is where
    // the software renderer once took the turned picture for a plain stretched one.
    writePicture("quarters.png", 8, 8, [](int x, int y) -> Color4B {
        if (y < 4) return x < 4 ? Color4B{255, 0, 0, 255} : Color4B{0, 255, 0, 255};
        return x < 4 ? Color4B{0, 0, 255, 255} : Color4B{255, 255, 255, 255};
    });
    int pic = pictures.lookup("quarters.png");
    open({100, 100});
    eng::View view("t", {100, 100});
    const Color4B red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const struct {
        float degrees;  // clockwise on screen
        bool mirrored;  // picture flipped left to right before turning
        Color4B topLeft, topRight, bottomLeft, bottomRight;  // on screen
    } rows[] = {
        {0, false, red, green, blue, white},   {90, false, blue, red, white, green},
        {180, false, white, blue, green, red}, {270, false, green, white, red, blue},
        {-90, false, green, white, red, blue}, {0, true, green, red, white, blue},
        {90, true, white, green, blue, red},   {270, true, red, blue, green, white},
    };
    for (const auto& row : rows) {
        // A 60 x 40 picture, so a turn that swapped the sides or a squash shows too, placed the way a
        // sprite is (a float turn by a quarter is not exactly axis-aligned).
        eng::RefPtr<eng::Node> node(eng::Node::create());
        node->setContentSize({60, 40});
        node->setAnchorPoint({0.5f, 0.5f});
        node->setPosition(50, 50);
        node->setRotation(row.degrees);
        node->setScale(row.mirrored ? -1.0f : 1.0f, 1.0f);
        const eng::Affine& t = node->nodeToParentTransform();
        DrawQuad q = quad({0, 0, 1, 1}, {}, pic);
        const Vec2 local[4] = {{0, 0}, {60, 0}, {60, 40}, {0, 40}};
        for (int k = 0; k < 4; ++k) q.corners[k] = t.apply(local[k]);
        const float cs = std::round(std::cos(row.degrees * 3.14159265f / 180));
        DrawList list;
        list.beginGroup(DrawGroup::Kind::Plain);
        list.addQuad(q);
        list.endGroup();
        Image img = shoot(list, view);
        bool turned = cs == 0;
        int ex = turned ? 10 : 15, ey = turned ? 15 : 10;  // a point inside each quarter on screen
        SCOPED_TRACE(::testing::Message() << row.degrees << (row.mirrored ? " mirrored" : ""));
        EXPECT_TRUE(near(img.at(50 - ex, 50 - ey), row.topLeft));
        EXPECT_TRUE(near(img.at(50 + ex, 50 - ey), row.topRight));
        EXPECT_TRUE(near(img.at(50 - ex, 50 + ey), row.bottomLeft));
        EXPECT_TRUE(near(img.at(50 + ex, 50 + ey), row.bottomRight));
        // The quad covers 60 x 40 (or 40 x 60 turned), nothing beyond.
        int hx = turned ? 20 : 30, hy = turned ? 30 : 20;
        EXPECT_TRUE(near(img.at(50 + hx + 2, 50), {0, 0, 0, 255}));
        EXPECT_TRUE(near(img.at(50, 50 + hy + 2), {0, 0, 0, 255}));
        EXPECT_FALSE(near(img.at(50 + hx - 2, 50 - 2), {0, 0, 0, 255}));
        EXPECT_FALSE(near(img.at(50 - 2, 50 + hy - 2), {0, 0, 0, 255}));
    }
}

TEST_F(Offscreen, EnormousAndBrokenQuadsDrawWhatShowsAndNothingElse) {
    // A node moved to 1e39 (infinite as a float), a picture scaled past any window, a corner that is
    // not a number: the first and last are left out, the second is drawn as far as the canvas shows it.
    writePicture("green.png", 4, 4, [](int, int) { return Color4B{0, 200, 0, 255}; });
    int green = pictures.lookup("green.png");
    open({320, 240});
    eng::View view("t", {320, 240});
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    list.addQuad(quad({0, 0, 320, 240}, {255, 0, 0, 255}));
    const float far = 1e30f;
    list.addQuad(quad({-far, -far, 2 * far, 2 * far}, {}, green));
    DrawQuad gone = quad({10, 10, 50, 50}, {0, 0, 255, 255});
    gone.corners[2] = {static_cast<float>(1e39), 60};
    list.addQuad(gone);
    DrawQuad broken = quad({10, 10, 50, 50}, {0, 0, 255, 255});
    broken.corners[0].y = NAN;
    list.addQuad(broken);
    list.endGroup();
    Image img = shoot(list, view);
    size_t wrong = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) wrong += !near(img.at(x, y), {0, 200, 0, 255});
    EXPECT_EQ(wrong, 0u);
}

// A scene that uses every shortcut: an opaque background, a faint tint over all of it, pictures with
// clear margins and an opaque inside (1:1, scaled, turned, mirrored, faded, in part), added stars,
// and a small opaque picture over the rest.
class ShortcutScene {
public:
    template <class Write>
    explicit ShortcutScene(Write write) {
        write("backdrop.png", 160, 120, [](int x, int y) {
            return Color4B{uint8_t(x * 3 % 256), uint8_t(y * 5 % 256), uint8_t((x + y) % 256), 255};
        });
        write("blob.png", 40, 30, [](int x, int y) {
            float dx = (x + 0.5f - 20) / 14, dy = (y + 0.5f - 15) / 9, r = std::sqrt(dx * dx + dy * dy);
            uint8_t a = r < 0.7f ? 255 : r < 1 ? uint8_t((1 - r) / 0.3f * 255) : 0;
            return Color4B{uint8_t(200 - x * 3), uint8_t(60 + y * 4), 90, a};
        });
        write("star.png", 32, 32, [](int x, int y) {
            float dx = x + 0.5f - 16, dy = y + 0.5f - 16, r = std::sqrt(dx * dx + dy * dy);
            return Color4B{255, uint8_t(128 + x * 4), 64, uint8_t(r < 9 ? 255 - r * 25 : 0)};
        });
        write("tile.png", 12, 12, [](int x, int y) { return Color4B{uint8_t(x * 20), 40, uint8_t(y * 20), 255}; });
    }
    DrawList build(eng::PictureCache& pictures) const {
        const int backdrop = pictures.lookup("backdrop.png"), blob = pictures.lookup("blob.png"),
                  star = pictures.lookup("star.png"), tile = pictures.lookup("tile.png");
        DrawList list;
        list.beginGroup(DrawGroup::Kind::Plain);
        list.addQuad(quad({0, 0, 160, 120}, {}, backdrop));
        list.addQuad(quad({-4, -4, 168, 128}, {123, 132, 125, 40}));
        auto placed = [&](int picture, Vec2 at, Size size, float degrees, Vec2 scale, Color4B colour,
                          BlendFunc blend = BlendFunc::alpha()) {
            eng::RefPtr<eng::Node> node(eng::Node::create());
            node->setContentSize(size);
            node->setAnchorPoint({0.5f, 0.5f});
            node->setPosition(at);
            node->setRotation(degrees);
            node->setScale(scale.x, scale.y);
            const eng::Affine& t = node->nodeToParentTransform();
            DrawQuad q = quad({0, 0, 1, 1}, colour, picture, blend);
            const Vec2 local[4] = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
            for (int k = 0; k < 4; ++k) q.corners[k] = t.apply(local[k]);
            return q;
        };
        list.addQuad(placed(blob, {30, 30}, {40, 30}, 0, {1, 1}, {}));
        list.addQuad(placed(blob, {80.3f, 35.7f}, {40, 30}, 0, {1.3f, 1.3f}, {}));
        list.addQuad(placed(blob, {125, 40}, {40, 30}, 25, {1, 1}, {}));
        list.addQuad(placed(blob, {30, 85}, {40, 30}, 0, {-1, 1}, {}));
        list.addQuad(placed(blob, {75, 85}, {40, 30}, 0, {1, 1}, {255, 255, 255, 170}));
        DrawQuad part = placed(blob, {120, 90}, {30, 30}, 0, {1, 1}, {200, 255, 255, 255});
        part.u0 = 0.25f;
        list.addQuad(part);
        for (int i = 0; i < 6; ++i)
            list.addQuad(placed(star, {20.0f + i * 24, 60}, {32, 32}, i * 17.0f, {0.5f + i * 0.2f, 0.5f + i * 0.2f},
                                {255, 255, 255, uint8_t(120 + i * 20)}, BlendFunc::additive()));
        list.addQuad(placed(tile, {31, 30}, {12, 12}, 0, {1, 1}, {}));
        list.addQuad(placed(tile, {100, 100}, {12, 12}, 0, {1, 1}, {255, 255, 255, 200}));
        list.endGroup();
        return list;
    }
};

// How far a pixel may be from the same pixel drawn another way. Exact on the software renderer.
// Mesa's CPU rasteriser fills a tile that holds only upright rectangles on an 8-bit path, and others
// in floats: the same picture, drawn into the still layer on one and onto the window on the other,
// can come out a few steps apart in a channel (4 at most seen, for turned pictures it filters).
int pathRounding(const eng::sdl::Video& video, int software = 0) {
    return video.window() ? 4 : software;
}

// Pixels that differ between two shots by more than `tolerance` in a channel.
size_t differing(const Image& a, const Image& b, int tolerance) {
    size_t n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) n += !near(a.at(x, y), b.at(x, y), tolerance);
    return n;
}

TEST_F(Offscreen, ShortcutsChangeNoPixel) {
    ShortcutScene scene([this](const std::string& name, int w, int h, auto colour) { writePicture(name, w, h, colour); });
    open({160, 120});
    eng::View view("t", {160, 120});
    DrawList list = scene.build(pictures);
    Image quick = shoot(list, view);
    video->renderer().setShortcuts({false, false, false, false});
    Image plain = shoot(list, view);
    EXPECT_EQ(differing(quick, plain, 2), 0u);
}

// The same in a window on the GL renderer, which filters: run under a display (the test command runs
// these under Xvfb), skipped without one.
class GlWindow : public Offscreen {
protected:
    void SetUp() override {
        Offscreen::SetUp();
        if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display";
        started = true;
        eng::sdl::Video::WindowOptions o;
        o.frame = {160, 120};
        video = eng::sdl::Video::openWindow(o, pictures);
        if (!video || !video->accelerated()) GTEST_SKIP() << "no GL renderer";
    }
    void TearDown() override {
        Offscreen::TearDown();
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool started = false;
};

TEST_F(GlWindow, PicturesKeepTheirColoursSmallOrLargeTurnedOrNot) {
    // Pictures go to GL in the driver's own pixel order, and small ones within a clear margin that a
    // turned one is drawn from: each colour lands where it belongs, and the margin shows nothing.
    writePicture("small.png", 20, 20, [](int, int) { return Color4B{220, 40, 10, 255}; });
    writePicture("large.png", 80, 70, [](int, int) { return Color4B{20, 200, 60, 255}; });
    const int small = pictures.lookup("small.png"), large = pictures.lookup("large.png");
    auto turned = [](int picture, Vec2 centre, float half, float degrees) {
        DrawQuad q = quad({0, 0, 1, 1}, {}, picture);
        const float r = degrees * 3.14159265f / 180, c = std::cos(r) * half, s = std::sin(r) * half;
        const Vec2 dx{c, s}, dy{-s, c};
        q.corners[0] = centre - dx - dy;
        q.corners[1] = centre + dx - dy;
        q.corners[2] = centre + dx + dy;
        q.corners[3] = centre - dx + dy;
        return q;
    };
    eng::View view("t", {160, 120});
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    list.addQuad(quad({0, 0, 160, 120}, {0, 0, 255, 255}));
    list.addQuad(quad({5, 5, 80, 70}, {}, large));
    list.addQuad(turned(small, {125, 60}, 20, 30));
    list.addQuad(turned(small, {125, 15}, 8, 0));
    // Blended (an opaque picture shown whole is not): drawn upright, from the margin.
    DrawQuad faded = turned(small, {40, 95}, 15, 120);
    faded.color = {255, 255, 255, 200};
    list.addQuad(faded);
    list.endGroup();
    const Image img = shoot(list, view);
    auto at = [&](float x, float y) { return img.at(int(x), int(119 - y)); };
    EXPECT_TRUE(near(at(45, 40), {20, 200, 60, 255}));
    EXPECT_TRUE(near(at(125, 60), {220, 40, 10, 255}));
    EXPECT_TRUE(near(at(125 + 14, 60 + 8), {220, 40, 10, 255}));
    EXPECT_TRUE(near(at(125, 15), {220, 40, 10, 255}));
    // Within the upright box around the turned one, beyond the turned square: the backdrop.
    EXPECT_TRUE(near(at(125 + 19, 60 + 19), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(125 - 19, 60 - 19), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(40, 95), {173, 31, 63, 255}));
    EXPECT_TRUE(near(at(40 + 14, 95 + 14), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(40 - 14, 95 - 14), {0, 0, 255, 255}));
}

TEST_F(GlWindow, ShortcutsChangeNoPixel) {
    ShortcutScene scene([this](const std::string& name, int w, int h, auto colour) { writePicture(name, w, h, colour); });
    eng::View view("t", {160, 120});
    DrawList list = scene.build(pictures);
    Image quick = shoot(list, view);
    eng::sdl::Shortcuts none;
    none.trim = none.opaque = none.nearest = none.hidden = none.upright = false;
    video->renderer().setShortcuts(none);
    Image plain = shoot(list, view);
    EXPECT_EQ(differing(quick, plain, 2), 0u);
}

// A scene whose backdrop, a picture on it and a pulsing tint over both stay while pictures above
// them move: drawn frame after frame, the still layer must give the pixels of a plain draw.
DrawList stillFrame(const ShortcutScene& scene, eng::PictureCache& pictures, int frame, bool pulse) {
    DrawList all = scene.build(pictures), list;
    list.beginGroup(DrawGroup::Kind::Plain);
    list.addQuad(all.quads[0]);  // the backdrop
    list.addQuad(all.quads[2]);  // a blob
    const float inset = pulse && frame % 2 ? 7.3f : 2.6f;
    list.addQuad(quad({inset, inset * 0.75f, 160 - 2 * inset, 120 - 1.5f * inset}, {123, 132, 125, 40}));
    for (size_t i = 3; i < all.quads.size(); ++i) {
        DrawQuad q = all.quads[i];
        for (Vec2& c : q.corners) c = c + Vec2(float(frame) * 1.7f, float(frame % 3));
        list.addQuad(q);
    }
    list.endGroup();
    return list;
}

// `held`: how many quads the layer is to hold (0: it may not be used).
void expectStillLayerChangesNoPixel(eng::sdl::Video& video, const std::function<Image(const DrawList&)>& shoot,
                                    ShortcutScene& scene, eng::PictureCache& pictures, bool pulse, size_t held) {
    // Drawn with the layer, then the same frames drawn without it.
    constexpr int kFrames = 8;
    bool used = false;
    std::vector<Image> still;
    for (int f = 0; f < kFrames; ++f) {
        still.push_back(shoot(stillFrame(scene, pictures, f, pulse)));
        used = used || (held > 0 && video.renderer().stillQuads() == held);
    }
    eng::sdl::Shortcuts plain;
    plain.still = false;
    video.renderer().setShortcuts(plain);
    for (int f = 0; f < kFrames; ++f) {
        const Image drawn = shoot(stillFrame(scene, pictures, f, pulse));
        EXPECT_EQ(video.renderer().stillQuads(), 0u);
        EXPECT_EQ(differing(still[size_t(f)], drawn, pathRounding(video)), 0u)
            << "frame " << f << (pulse ? ", pulsing" : "");
    }
    video.renderer().setShortcuts({});
    EXPECT_EQ(used, held > 0) << "the layer was never used";
}

TEST_F(Offscreen, StillLayerChangesNoPixel) {
    ShortcutScene scene([this](const std::string& name, int w, int h, auto colour) { writePicture(name, w, h, colour); });
    open({160, 120});
    eng::View view("t", {160, 120});
    const auto shot = [&](const DrawList& l) { return shoot(l, view); };
    expectStillLayerChangesNoPixel(*video, shot, scene, pictures, false, 3);
    // The software renderer holds a tint only while it stays exactly.
    expectStillLayerChangesNoPixel(*video, shot, scene, pictures, true, 0);
}

// A backdrop, a tint over it and a blob that stay, a star that stays for a while and then moves, again and
// again, and a tile that always moves.
DrawList growFrame(const ShortcutScene& scene, eng::PictureCache& pictures, int frame, int stays) {
    const DrawList all = scene.build(pictures);
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    list.addQuad(all.quads[0]);
    list.addQuad(quad({0, 0, 160, 120}, {123, 132, 125, 40}));
    list.addQuad(all.quads[2]);
    // Still for `stays` frames, then three frames of moving.
    const int step = frame / (stays + 3), at = frame % (stays + 3);
    DrawQuad star = all.quads[4];
    const float shift = float(step * 3 + std::max(0, at - stays + 1)) * 1.3f;
    for (Vec2& c : star.corners) c = c + Vec2(shift, shift * 0.5f);
    list.addQuad(star);
    DrawQuad tile = all.quads.back();
    for (Vec2& c : tile.corners) c = c + Vec2(float(frame % 40), float(frame % 7));
    list.addQuad(tile);
    list.endGroup();
    return list;
}

// Once the star has stayed a while the layer grows to hold it, drawing only it over what it held:
// the pixels are those of a plain draw all along. When the star moves again soon after, the layer
// lets it go and waits longer before growing over it again.
void expectStillLayerGrowsAndWaitsLonger(std::unique_ptr<eng::sdl::Video>& video,
                                         std::unique_ptr<eng::sdl::Video> plain,
                                         const std::function<Image(const DrawList&)>& shoot,
                                         ShortcutScene& scene, eng::PictureCache& pictures) {
    eng::sdl::Shortcuts none;
    none.still = false;
    plain->renderer().setShortcuts(none);
    // Still for 80 frames, moving for 3 (80 to 82, 163 to 165, ...).
    const int stays = 80;
    std::vector<size_t> held;
    for (int f = 0; f < 245; ++f) {
        const DrawList list = growFrame(scene, pictures, f, stays);
        const Image still = shoot(list);
        held.push_back(video->renderer().stillQuads());
        // Compared every frame the layer changes, and now and then elsewhere.
        if (f % 9 == 0 || (held.size() > 1 && held[held.size() - 2] != held.back())) {
            std::swap(video, plain);
            const Image drawn = shoot(list);
            std::swap(video, plain);
            EXPECT_EQ(differing(still, drawn, pathRounding(*video)), 0u)
                << "frame " << f << ", holding " << held.back();
        }
    }
    // The star is held while it stays, let go when it moves, and held again 30 frames after.
    EXPECT_EQ(held[40], 4u);
    EXPECT_EQ(held[81], 3u);
    EXPECT_EQ(held[100], 3u);
    EXPECT_EQ(held[130], 4u);
    // It moved again soon after: when it stays again, it is waited for twice as long.
    EXPECT_EQ(held[164], 3u);
    EXPECT_EQ(held[210], 3u);
    EXPECT_EQ(held[240], 4u);
}

TEST_F(Offscreen, StillLayerGrowsOverWhatComesToStayAndWaitsLongerForWhatMovesAgain) {
    ShortcutScene scene(
        [this](const std::string& name, int w, int h, auto colour) { writePicture(name, w, h, colour); });
    open({160, 120});
    eng::View view("t", {160, 120});
    expectStillLayerGrowsAndWaitsLonger(
        video, eng::sdl::Video::openOffscreen({160, 120}, pictures, eng::sdl::kLabelFont),
        [&](const DrawList& l) { return shoot(l, view); }, scene, pictures);
}

TEST_F(GlWindow, StillLayerChangesNoPixel) {
    ShortcutScene scene([this](const std::string& name, int w, int h, auto colour) { writePicture(name, w, h, colour); });
    eng::View view("t", {160, 120});
    expectStillLayerChangesNoPixel(*video, [&](const DrawList& l) { return shoot(l, view); }, scene, pictures, true, 3);
}

// The backdrop and a tint over all of it that breathes, shrinking to 85% and back every four
// seconds about its middle, under a star that moves: once the layer has seen the tint shrink off
// what it holds of it, it holds less of it and stands through the breaths, instead of being made
// again at every pixel the tint shrinks by.
TEST_F(GlWindow, StillLayerStandsThroughABreathingTint) {
    ShortcutScene scene(
        [this](const std::string& name, int w, int h, auto colour) { writePicture(name, w, h, colour); });
    eng::View view("t", {160, 120});
    const DrawList all = scene.build(pictures);
    auto frame = [&](int f) {
        DrawList list;
        list.beginGroup(DrawGroup::Kind::Plain);
        list.addQuad(all.quads[0]);
        const float s = 1 - 0.075f * (1 - std::cos(float(f) * 6.2831853f / 240));
        list.addQuad(quad({80 - 80 * s, 60 - 60 * s, 160 * s, 120 * s}, {123, 132, 125, 12}));
        DrawQuad star = all.quads[4];
        for (Vec2& c : star.corners) c = c + Vec2(float(f % 50), 0);
        list.addQuad(star);
        list.endGroup();
        return list;
    };
    std::vector<Image> still;
    for (int f = 0; f < 300; ++f) {
        still.push_back(shoot(frame(f), view));
        // It holds the backdrop and the tint.
        if (f >= 10) {
            EXPECT_EQ(video->renderer().stillQuads(), 2u) << "frame " << f;
        }
    }
    // Each side shrinks by 12 pixels over two seconds: the layer is let go once and made again.
    EXPECT_LE(video->renderer().stillLayersMade(), 2u);
    eng::sdl::Shortcuts plain;
    plain.still = false;
    video->renderer().setShortcuts(plain);
    for (int f = 0; f < 300; f += 7)
        EXPECT_EQ(differing(still[size_t(f)], shoot(frame(f), view), pathRounding(*video)), 0u)
            << "frame " << f;
}

// A radial wipe from a busy scene to the same scene recoloured and mirrored, as a scene change
// draws it: the new scene plain, the old one in the radial group.
// `modulated`: the old scene has a quad that multiplies what lies under it. `sparse`: it has no
// backdrop, so the new one shows through it, and too little to be worth a still layer.
DrawList wipeFrame(const ShortcutScene& scene, eng::PictureCache& pictures, float progress, int moved,
                   bool modulated, bool sparse = false) {
    DrawList in = scene.build(pictures), list;
    list.beginGroup(DrawGroup::Kind::Plain);
    for (const DrawQuad& q : in.quads) list.addQuad(q);
    list.beginGroup(DrawGroup::Kind::RadialClip, progress, {83, 57});
    for (size_t i = sparse ? 2 : 0; i < in.quads.size(); ++i) {
        DrawQuad q = in.quads[i];
        for (Vec2& c : q.corners) c = Vec2(160 - c.x, c.y) + (i > 1 ? Vec2(moved * 2.3f, moved * 1.7f) : Vec2());
        if (i == 0) q.color = {150, 220, 255, 255};
        list.addQuad(q);
    }
    if (modulated) list.addQuad(quad({20, 10, 120, 90}, {200, 120, 255, 255}, -1, BlendFunc{0x306, 0}));
    list.endGroup();
    return list;
}

// Frame after frame of a wipe whose old scene stays for a while and then moves, the renderer's
// wipe (the old scene drawn only around what shows, straight where its blends allow, and kept
// while it stays; what it covers left out of the new scene) must give the pixels of drawing both
// scenes whole.
// The old scene of wipeFrame() on its own, as it was drawn before the change.
DrawList oldScene(const ShortcutScene& scene, eng::PictureCache& pictures, bool modulated, bool sparse) {
    const DrawList wipe = wipeFrame(scene, pictures, 0, 0, modulated, sparse);
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    const DrawGroup& old = wipe.groups.back();
    for (size_t i = old.first; i < old.first + old.count; ++i) list.addQuad(wipe.quads[i]);
    list.endGroup();
    return list;
}

// `layered`: while the old scene is drawn straight, the still layer it had before the change is to
// be used.
void expectWipeChangesNoPixel(eng::sdl::Video& video, const std::function<Image(const DrawList&)>& shoot,
                              ShortcutScene& scene, eng::PictureCache& pictures, bool layered) {
    const struct {
        float progress;
        int moved;
    } frames[] = {{0, 0}, {0.05f, 0}, {0.1f, 0}, {0.3f, 0}, {0.3f, 1}, {0.45f, 1}, {0.6f, 1},
                  {0.6f, 2}, {0.74f, 2}, {0.8f, 2}, {0.97f, 2}, {1, 2}, {0.5f, 2}};
    for (auto [modulated, sparse] : {std::pair{false, false}, {true, false}, {false, true}}) {
        std::vector<Image> quick;
        std::vector<size_t> calls;
        bool layerUsed = false;
        for (int f = 0; f < 10; ++f) shoot(oldScene(scene, pictures, modulated, sparse));
        for (const auto& f : frames) {
            quick.push_back(shoot(wipeFrame(scene, pictures, f.progress, f.moved, modulated, sparse)));
            calls.push_back(video.renderer().drawCalls());
            layerUsed = layerUsed || (f.progress < 1 && video.renderer().stillQuads() > 0);
        }
        // A multiplying blend in the old scene takes it through the target.
        EXPECT_EQ(layerUsed, layered && !modulated && !sparse)
            << (modulated ? "modulated" : "") << (sparse ? "sparse" : "");
        eng::sdl::Shortcuts plain;
        plain.wipe = false;
        video.renderer().setShortcuts(plain);
        bool kept = false;
        for (size_t i = 0; i < std::size(frames); ++i) {
            const Image whole =
                shoot(wipeFrame(scene, pictures, frames[i].progress, frames[i].moved, modulated, sparse));
            // Where the old scene lets the new one show through, blending it straight over the new
            // one rounds a level off now and then from blending it through the target.
            EXPECT_EQ(differing(quick[i], whole, pathRounding(video, sparse ? 1 : 0)), 0u)
                << "progress " << frames[i].progress << ", moved " << frames[i].moved
                << (modulated ? ", modulated" : "") << (sparse ? ", sparse" : "");
            // Kept: the old scene's draw calls into the target are not made again.
            kept = kept || (i > 0 && frames[i].moved == frames[i - 1].moved && calls[i] < video.renderer().drawCalls());
        }
        video.renderer().setShortcuts({});
        EXPECT_TRUE(kept) << "the old scene was never kept" << (modulated ? ", modulated" : "")
                          << (sparse ? ", sparse" : "");
    }
}

TEST_F(Offscreen, WipeChangesNoPixel) {
    ShortcutScene scene([this](const std::string& name, int w, int h, auto colour) { writePicture(name, w, h, colour); });
    open({160, 120});
    eng::View view("t", {160, 120});
    expectWipeChangesNoPixel(
        *video, [&](const DrawList& l) { return shoot(l, view); }, scene, pictures, false);
}

TEST_F(GlWindow, WipeChangesNoPixel) {
    ShortcutScene scene([this](const std::string& name, int w, int h, auto colour) { writePicture(name, w, h, colour); });
    eng::View view("t", {160, 120});
    expectWipeChangesNoPixel(
        *video, [&](const DrawList& l) { return shoot(l, view); }, scene, pictures, true);
}

TEST_F(Offscreen, RadialClipShowsOnlyTheUnsweptPart) {
    open({100, 100});
    eng::View view("t", {100, 100});
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    list.addQuad(quad({0, 0, 100, 100}, {0, 0, 255, 255}));  // the incoming scene
    list.beginGroup(DrawGroup::Kind::RadialClip, 0.25f, {50, 50});
    list.addQuad(quad({0, 0, 100, 100}, {255, 0, 0, 255}));  // the outgoing one
    list.addQuad(quad({10, 10, 20, 20}, {255, 255, 0, 255}));
    list.endGroup();
    Image img = shoot(list, view);
    EXPECT_TRUE(near(img.at(80, 20), {0, 0, 255, 255}));  // top right: swept, the new scene shows
    EXPECT_TRUE(near(img.at(55, 5), {0, 0, 255, 255}));
    EXPECT_TRUE(near(img.at(20, 20), {255, 0, 0, 255}));  // the other three quarters: the old one
    EXPECT_TRUE(near(img.at(80, 80), {255, 0, 0, 255}));
    EXPECT_TRUE(near(img.at(45, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(img.at(20, 80), {255, 255, 0, 255}));  // its yellow box, bottom left
    // Blue, the clipped group's red and yellow (solid rectangles are fills of their own in the
    // software renderer), and the fan that puts the group on screen.
    EXPECT_EQ(video->renderer().drawCalls(), 4u);

    list.groups.back().progress = 1;  // fully swept: only the new scene
    img = shoot(list, view);
    EXPECT_TRUE(near(img.at(20, 20), {0, 0, 255, 255}));
}

TEST_F(Offscreen, BlendModesFollowTheGlFactors) {
    open({40, 10});
    eng::View view("t", {40, 10});
    struct Row {
        BlendFunc blend;
        Color4B colour, want;
    };
    const Row rows[] = {
        {BlendFunc::alpha(), {200, 0, 0, 128}, {150, 50, 50, 255}},
        {BlendFunc::additive(), {100, 0, 0, 255}, {200, 100, 100, 255}},
        {{1, 1}, {100, 0, 0, 255}, {200, 100, 100, 255}},         // ONE, ONE: adds
        {{0x306, 0}, {128, 255, 255, 255}, {50, 100, 100, 255}},  // DST_COLOR, ZERO: multiplies
        {{1, 0}, {10, 20, 30, 255}, {10, 20, 30, 255}},           // ONE, ZERO: replaces
    };
    for (const Row& r : rows) {
        DrawList list;
        list.beginGroup(DrawGroup::Kind::Plain);
        list.addQuad(quad({0, 0, 40, 10}, {100, 100, 100, 255}));
        list.addQuad(quad({0, 0, 40, 10}, r.colour, -1, r.blend));
        list.endGroup();
        Image img = shoot(list, view);
        EXPECT_TRUE(near(img.at(20, 5), r.want, 4)) << r.blend.src << "," << r.blend.dst;
    }
}

TEST_F(Offscreen, LabelsAreRenderedOncePerVersionAndPlacedInTheirBox) {
    open({200, 100});
    eng::View view("t", {200, 100});
    eng::RefPtr<eng::Node> node(eng::Node::create());
    node->setContentSize({120, 40});
    node->setAnchorPoint({0.5f, 0.5f});
    std::string text = "Hello";
    DrawList list;
    auto build = [&](uint32_t version) {
        list.clear();
        list.beginGroup(DrawGroup::Kind::Plain);
        DrawQuad q = quad({40, 30, 120, 40}, {255, 255, 0, 255});
        q.text = 0;
        q.node = node.get();
        list.addQuad(q);
        list.texts.push_back({text, 30, 7, version});
        list.endGroup();
    };
    build(1);
    Image img = shoot(list, view);
    video->draw(list, view);
    EXPECT_EQ(video->renderer().labelRenders(), 1u);
    // Yellow text inside the box, nothing outside it.
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            Color4B c = img.at(x, y);
            bool lit = c.r > 100 && c.g > 100 && c.b < 60;
            bool inBox = x >= 30 && x < 170 && y >= 20 && y < 80;
            (inBox ? inside : outside) += lit;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    text = "Bye";
    build(2);
    video->draw(list, view);
    EXPECT_EQ(video->renderer().labelRenders(), 2u);
    // A pulse of a tenth keeps the texture; twice the size renders it again, sharp.
    eng::View grown("t", {200, 100});
    grown.setDesignResolution({200 / 1.1f, 100 / 1.1f}, eng::FitPolicy::ExactFit);
    video->draw(list, grown);
    EXPECT_EQ(video->renderer().labelRenders(), 2u);
    eng::View doubled("t", {200, 100});
    doubled.setDesignResolution({100, 50}, eng::FitPolicy::ExactFit);
    video->draw(list, doubled);
    EXPECT_EQ(video->renderer().labelRenders(), 3u);
}

// Where lit (yellow) pixels are in a shot: how many, and the leftmost and rightmost column.
struct Lit {
    int count = 0, left = 1 << 30, right = -1;
};
Lit litPixels(const Image& img) {
    Lit l;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            Color4B c = img.at(x, y);
            if (c.r > 100 && c.g > 100 && c.b < 60) {
                ++l.count;
                l.left = std::min(l.left, x);
                l.right = std::max(l.right, x);
            }
        }
    return l;
}

TEST_F(Offscreen, ALabelWiderThanATextureIsDrawnInPiecesAndRevealedWithoutRendering) {
    open({400, 100});
    eng::View view("t", {400, 100});
    eng::RefPtr<eng::Node> node(eng::Node::create());
    node->setContentSize({380, 30});
    node->setAnchorPoint({0, 0.5f});
    const std::string text = "Whole lines of text, typed out one letter after another";
    DrawList list;
    auto build = [&](size_t shown) {
        list.clear();
        list.beginGroup(DrawGroup::Kind::Plain);
        DrawQuad q = quad({10, 35, 380, 30}, {255, 255, 0, 255});
        q.text = 0;
        q.node = node.get();
        list.addQuad(q);
        list.texts.push_back({text, 14, 3, 1, shown});
        list.endGroup();
    };
    build(SIZE_MAX);
    const Lit whole = litPixels(shoot(list, view));
    ASSERT_GT(whole.right - whole.left, 300) << "the text spans most of the frame";

    // On a renderer whose largest texture is 50 pixels wide the same text shows where it did, and
    // as much of it as when cut elsewhere (the one wide texture is drawn a little softer).
    video->renderer().setMaxTextureSize(70);
    const Lit cutElsewhere = litPixels(shoot(list, view));
    video->renderer().setMaxTextureSize(50);
    const Lit pieces = litPixels(shoot(list, view));
    EXPECT_NEAR(pieces.count, cutElsewhere.count, cutElsewhere.count / 20);
    EXPECT_NEAR(pieces.count, whole.count, whole.count / 6);
    EXPECT_NEAR(pieces.left, whole.left, 2);
    EXPECT_NEAR(pieces.right, whole.right, 2);
    EXPECT_GE(video->renderer().drawCalls(), 7u) << "one call per piece";

    // Revealing more and more of it draws from where the text stands and renders nothing again.
    const size_t renders = video->renderer().labelRenders();
    int lastRight = whole.left;
    for (size_t shown : {size_t(1), text.size() / 3, text.size() / 2, text.size() - 1}) {
        build(shown);
        const Lit part = litPixels(shoot(list, view));
        EXPECT_NEAR(part.left, whole.left, 2) << shown;
        EXPECT_GT(part.right, lastRight) << shown;
        EXPECT_LT(part.right, whole.right) << shown;
        lastRight = part.right;
    }
    build(0);
    EXPECT_EQ(litPixels(shoot(list, view)).count, 0);
    EXPECT_EQ(video->renderer().labelRenders(), renders);
}

TEST_F(Offscreen, CornerTextShowsOverTheFrameAndCountsForNothing) {
    open({400, 200});
    eng::View view("t", {400, 200});
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    list.addQuad(quad({0, 0, 400, 200}, {0, 0, 90, 255}));
    list.endGroup();
    auto lit = [](const Image& img, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += img.at(x, y).r > 150;
        return n;
    };
    Image plain = shoot(list, view);
    const size_t calls = video->renderer().drawCalls(), quads = video->renderer().quadsDrawn();
    video->renderer().setCornerText("stats: 60.0 fps; 3 draw calls");
    Image shown = shoot(list, view);
    EXPECT_EQ(lit(plain, 0, 0, 400, 200), 0);
    EXPECT_GT(lit(shown, 0, 0, 200, 60), 50) << "white text in the top-left corner";
    EXPECT_EQ(lit(shown, 0, 100, 400, 200), 0) << "and nowhere else";
    EXPECT_EQ(video->renderer().drawCalls(), calls);
    EXPECT_EQ(video->renderer().quadsDrawn(), quads);
    video->renderer().setCornerText("");
    EXPECT_EQ(lit(shoot(list, view), 0, 0, 400, 200), 0);
}

TEST_F(Offscreen, ADrawCallSdlRefusesIsLoggedOnceAndTheRestIsDrawn) {
    writePicture("tile.png", 8, 8, [](int, int) { return Color4B{255, 0, 0, 255}; });
    open({40, 40});
    LogCapture log;
    eng::View view("t", {40, 40});
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    // Picture coordinates beyond the picture, which SDL refuses.
    DrawQuad beyond = quad({0, 0, 40, 20}, {}, pictures.lookup("tile.png"));
    beyond.u1 = 1.5f;
    list.addQuad(beyond);
    list.addQuad(quad({0, 20, 40, 20}, {0, 255, 0, 255}));
    list.endGroup();
    Image first = shoot(list, view);
    shoot(list, view);
    EXPECT_EQ(log.containing("SDL refused a draw call"), 1u);
    EXPECT_EQ(video->renderer().drawCalls(), 1u) << "the refused call is not counted";
    EXPECT_TRUE(near(first.at(5, 5), {0, 255, 0, 255}));
}

TEST_F(Offscreen, MissingPictureOrFontLogsOnceAndDrawingGoesOn) {
    // A PNG whose header is whole but whose data is cut off: measured fine, not decodable.
    writePicture("whole.png", 16, 16, [](int x, int y) {
        return Color4B{uint8_t(x * 16), uint8_t(y * 16), 7, 255};
    });
    {
        std::ifstream in(dir + "/whole.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(dir + "/cut.png", std::ios::binary) << bytes.substr(0, 40);
    }
    LogCapture log;
    int missing = pictures.lookup("nowhere.png");
    int cut = pictures.lookup("cut.png");
    ASSERT_EQ(log.containing("nowhere.png"), 1u);  // the picture cache's own line
    open({40, 40}, dir + "/no-such-font.ttf");
    EXPECT_EQ(log.containing("no-such-font.ttf"), 1u);

    eng::View view("t", {40, 40});
    eng::RefPtr<eng::Node> node(eng::Node::create());
    node->setContentSize({20, 10});
    DrawList list;
    list.beginGroup(DrawGroup::Kind::Plain);
    list.addQuad(quad({0, 0, 40, 40}, {}, missing));
    list.addQuad(quad({0, 0, 40, 40}, {}, cut));
    DrawQuad label = quad({0, 0, 20, 10}, {});
    label.text = 0;
    label.node = node.get();
    list.addQuad(label);
    list.texts.push_back({"text", 12, 1, 1});
    list.addQuad(quad({0, 0, 20, 20}, {0, 255, 0, 255}));
    list.endGroup();
    Image first = shoot(list, view);
    shoot(list, view);
    EXPECT_EQ(log.containing("nowhere.png"), 1u);
    EXPECT_EQ(log.containing("cut.png"), 1u);
    EXPECT_EQ(log.containing("no-such-font.ttf"), 1u);
    EXPECT_TRUE(near(first.at(5, 35), {0, 255, 0, 255}));  // what could be drawn was
}

}  // namespace
