/*
 * Draws each picture of the asset list in code and encodes it as PNG. parsePicture checks size,
 * shape and colour and collects the options; drawPicture then looks the shape up in painters() and
 * runs that function on a fresh canvas. A painter draws from back to front, mostly in fractions of
 * the picture size, and returns the box for the label, which drawPicture adds last. Random details
 * are seeded with the picture's name, so the same line gives the same picture. drawPicture relies
 * on the shape check made by parsePicture.
 */
#include "Pictures.h"

#include <zlib.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

namespace {

// stb's PNG writer calls this instead of its own deflate: zlib is faster and packs smaller.
unsigned char* zlibCompress(unsigned char* data, int len, int* outLen, int quality) {
    // The buffer comes from malloc because the PNG writer takes it over and releases it with free.
    // Returning null tells the writer that compression failed.
    uLongf size = compressBound(static_cast<uLong>(len));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    // size goes in as the buffer's capacity and comes out as the packed length. Levels above 9 are
    // capped because zlib rejects them.
    if (compress2(out, &size, data, static_cast<uLong>(len), quality > 9 ? 9 : quality) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLen = static_cast<int>(size);
    return out;
}

}  // namespace

// The macros must stand before the include, and zlibCompress must be declared by then, since the
// header's implementation calls it. The static setting keeps the writer's functions private to
// this source file.
#define STBIW_ZLIB_COMPRESS zlibCompress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;
const Rgba kWhite{1, 1, 1, 1};
const Rgba kInk{0.12f, 0.12f, 0.16f, 1};

// Where the label goes: centre and the box it must fit in.
struct Place {
    // w and h are the full width and height of the box, centred on (cx, cy).
    float cx, cy, w, h;
};

// A small deterministic random source, seeded from the picture's name.
class Rng {
public:
    // Folds the bytes of the name into the starting state one by one. They are read as unsigned so
    // that names with UTF-8 characters give the same state whether or not char is signed.
    explicit Rng(const std::string& seed) {
        for (unsigned char c : seed) m_state = (m_state ^ c) * 1099511628211ull;
    }
    // Steps a linear congruential generator that wraps at 64 bits and takes its top 24 bits, as
    // the low bits of such a generator repeat quickly. 24 bits fit a float exactly, so the result
    // is at least 0 and below 1. Every draw moves the one state on: adding or removing a draw
    // changes the later random details of that picture.
    float next() {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((m_state >> 40) & 0xFFFFFF) / 16777216.f;
    }
    float range(float a, float b) { return a + (b - a) * next(); }
    // Several numbers, drawn in the listed order. (Arguments of one call are evaluated in an order
    // that compilers choose, so two range() calls in one call's arguments differ between compilers.)
    std::vector<float> draw(std::initializer_list<std::pair<float, float>> ranges) {
        std::vector<float> out;
        for (auto& [a, b] : ranges) out.push_back(range(a, b));
        return out;
    }

private:
    uint64_t m_state = 1469598103934665603ull;
};

// What a painter gets to work with. It holds references, so it must not outlive the canvas,
// picture line and font that drawPicture passes in. W and H are the size as floats, which keeps
// fractions such as W / 2 from being cut to whole pixels.
struct Ctx {
    Canvas& cv;
    const PictureLine& p;
    const Font& font;
    float W, H;
    Rgba c;
    int v;  // variant number, for items that come in numbered looks
    Place centre() const { return {W / 2, H / 2, W * 0.84f, H * 0.45f}; }
};

// A missing option reads as empty text, which is no colour, so missing and malformed values both
// end in the fallback.
Rgba colourOpt(const Options& o, const std::string& key, Rgba fallback) {
    Rgba c;
    return parseColour(o.text(key), c) ? c : fallback;
}

// The two eye centres (picture pixels) and their radii, from the "eyes" and "eyer" options.
struct Eyes {
    std::vector<std::pair<float, float>> at;
    float rx, ry;
};

// The face, eyes, lashes and glasses painters read their eye positions here, so pictures of one
// size with the same options line up when stacked. "eyer" is written as a single point rx:ry.
// Without options a 300 x 300 picture gets eyes at (90, 150) and (210, 150) with radii 30 and 21.
Eyes eyesOf(const Ctx& x) {
    Eyes e;
    e.at = x.p.opt.points("eyes");
    if (e.at.empty()) e.at = {{x.W * 0.3f, x.H * 0.5f}, {x.W * 0.7f, x.H * 0.5f}};
    auto r = x.p.opt.points("eyer");
    e.rx = r.empty() ? x.W * 0.1f : r[0].first;
    e.ry = r.empty() ? x.H * 0.07f : r[0].second;
    return e;
}

// A faint white highlight; the intersection keeps it from spilling over the edge of the shape.
void gloss(Ctx& x, const Shape& within, float cx, float cy, float rx, float ry) {
    x.cv.fill(ellipse(cx, cy, rx, ry) & within, withAlpha(kWhite, 0.28f));
}

// ---- plain shapes ----

Place paintFill(Ctx& x) {
    x.cv.fill(rect(0, 0, x.W, x.H), x.c);
    return x.centre();
}

// The 2 pixel margin leaves room for the smoothed outer edge. Corners and edge follow the shorter
// side: 200 x 100 gives a corner radius of 20 and an edge of 4, and the edge does not go below 2.
Place paintRect(Ctx& x) {
    float m = std::min(x.W, x.H);
    Shape s = rect(2, 2, x.W - 2, x.H - 2, m * 0.2f);
    x.cv.paint(s, x.c, std::max(2.f, m * 0.04f));
    x.cv.fill(rect(x.W * 0.08f, x.H * 0.09f, x.W * 0.92f, x.H * 0.36f, m * 0.12f), withAlpha(kWhite, 0.22f));
    return x.centre();
}

Place paintRound(Ctx& x) {
    Shape s = ellipse(x.W / 2, x.H / 2, x.W / 2 - 2, x.H / 2 - 2);
    x.cv.paint(s, x.c, std::max(2.f, std::min(x.W, x.H) * 0.04f));
    gloss(x, s, x.W * 0.38f, x.H * 0.28f, x.W * 0.22f, x.H * 0.11f);
    return {x.W / 2, x.H / 2, x.W * 0.72f, x.H * 0.4f};
}

// With an icon the label moves under it; with no icon, or a word not handled here, the label takes
// the middle. For 200 x 200 the radius is 98, and "play" puts the label about 54 pixels below the
// centre.
Place paintButton(Ctx& x) {
    float r = std::min(x.W, x.H) / 2 - 2, cx = x.W / 2, cy = x.H / 2;
    Shape s = circle(cx, cy, r);
    x.cv.paint(s, x.c, std::max(3.f, r * 0.08f));
    x.cv.fill(outline(circle(cx, cy, r * 0.8f), r * 0.05f), withAlpha(kWhite, 0.45f));
    gloss(x, s, cx - r * 0.2f, cy - r * 0.55f, r * 0.5f, r * 0.22f);
    std::string icon = x.p.opt.text("icon");
    if (icon == "play") {
        x.cv.paint(polygon({{cx - r * 0.28f, cy - r * 0.42f}, {cx + r * 0.42f, cy - r * 0.05f}, {cx - r * 0.28f, cy + r * 0.32f}}),
                   kWhite, 2);
        return {cx, cy + r * 0.55f, r * 1.0f, r * 0.3f};
    }
    if (icon == "x") {
        float k = r * 0.32f;
        x.cv.fill(capsule(cx - k, cy - k - r * 0.12f, cx + k, cy + k - r * 0.12f, r * 0.1f) |
                      capsule(cx + k, cy - k - r * 0.12f, cx - k, cy + k - r * 0.12f, r * 0.1f),
                  kWhite);
        return {cx, cy + r * 0.5f, r * 1.1f, r * 0.3f};
    }
    return {cx, cy, r * 1.5f, r * 0.7f};
}

Place paintRing(Ctx& x) {
    float rx = x.W / 2 - 2, ry = x.H / 2 - 2;
    // The hole is flatter than the ring, 0.36 of the height radius against 0.5 of the width
    // radius, so the lower band is thick enough for text. That band runs from 0.36 to 1 of ry, and
    // its middle, 0.68, is where the label goes.
    Shape s = ellipse(x.W / 2, x.H / 2, rx, ry) - ellipse(x.W / 2, x.H / 2, rx * 0.5f, ry * 0.36f);
    x.cv.paint(s, x.c, 3);
    x.cv.fill(s & rect(0, 0, x.W, x.H * 0.3f), withAlpha(kWhite, 0.25f));
    return {x.W / 2, x.H / 2 + ry * 0.68f, rx * 1.1f, ry * 0.55f};
}

Place paintBoard(Ctx& x) {
    float m = std::min(x.W, x.H);
    x.cv.paint(rect(3, 3, x.W - 3, x.H - 3, m * 0.08f), x.c, 5);
    x.cv.fill(outline(rect(16, 16, x.W - 16, x.H - 16, m * 0.06f), 3), shade(x.c, 0.85f));
    // The limits keep the heading small at the top of a large board: at a height of 1000 it sits
    // at y = 35 in a box 34 high, and on lower boards y stays at 28 or more.
    return {x.W / 2, std::max(28.f, x.H * 0.035f), x.W * 0.7f, std::min(34.f, x.H * 0.1f)};
}

Place paintTitle(Ctx& x) {
    float W = x.W, H = x.H;
    // The ribbon ends are drawn before the band. They reach in to 0.14 of the width while the band
    // starts at 0.08, so the band covers their inner sides and they seem to come from behind it.
    Rgba tail = shade(x.c, 0.75f);
    x.cv.paint(polygon({{2, H * 0.35f}, {W * 0.14f, H * 0.35f}, {W * 0.14f, H * 0.95f}, {2, H * 0.95f}, {W * 0.06f, H * 0.65f}}), tail);
    x.cv.paint(polygon({{W - 2, H * 0.35f}, {W * 0.86f, H * 0.35f}, {W * 0.86f, H * 0.95f}, {W - 2, H * 0.95f}, {W * 0.94f, H * 0.65f}}), tail);
    Shape band = rect(W * 0.08f, 3, W * 0.92f, H * 0.82f, H * 0.22f);
    x.cv.paint(band, x.c, 5);
    x.cv.fill(outline(rect(W * 0.1f, H * 0.08f, W * 0.9f, H * 0.76f, H * 0.18f), 3), withAlpha(kWhite, 0.6f));
    for (float sx : {0.14f, 0.86f}) x.cv.fill(star(W * sx, H * 0.2f, H * 0.1f, H * 0.045f, 5), kWhite);
    return {W / 2, H * 0.43f, W * 0.66f, H * 0.62f};
}

Place paintTile(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = rect(3, 3, W - 3, H - 3, std::min(W, H) * 0.16f);
    x.cv.paint(s, x.c, 5);
    x.cv.fill(rect(W * 0.07f, H * 0.06f, W * 0.93f, H * 0.34f, 14) & s, withAlpha(kWhite, 0.22f));
    // A second, larger text besides the usual label: the "number" option, drawn as text, fills the
    // upper part, and the returned box puts the label below it.
    x.cv.label(x.font, x.p.opt.text("number", "?"), W / 2, H * 0.38f, W * 0.7f, H * 0.5f, H * 0.46f, kWhite,
               withAlpha(shade(x.c, 0.4f), 0.9f));
    return {W / 2, H * 0.8f, W * 0.84f, H * 0.17f};
}

Place paintLock(Ctx& x) {
    float W = x.W, H = x.H;
    // The difference of two ellipses makes a ring, and the rectangle keeps its upper part. The
    // ring is cut at 0.45 of the height and the body, drawn next, starts at 0.42, so the cut ends
    // are hidden.
    Shape shackle = (ellipse(W / 2, H * 0.36f, W * 0.3f, H * 0.26f) - ellipse(W / 2, H * 0.36f, W * 0.18f, H * 0.17f)) &
                    rect(0, 0, W, H * 0.45f);
    x.cv.paint(shackle, Rgba{0.7f, 0.72f, 0.76f, 1}, 2);
    x.cv.paint(rect(W * 0.08f, H * 0.42f, W * 0.92f, H - 3, W * 0.14f), x.c, 3);
    x.cv.fill(circle(W / 2, H * 0.6f, W * 0.08f) | rect(W * 0.46f, H * 0.6f, W * 0.54f, H * 0.72f), shade(x.c, 0.35f));
    return {W / 2, H * 0.84f, W * 0.74f, H * 0.14f};
}

// ---- full backgrounds ----

Place paintBackground(Ctx& x) {
    float W = x.W, H = x.H;
    Rgba wallTop = shade(x.c, 1.3f), wall = x.c;
    Rgba floor = colourOpt(x.p.opt, "floor", shade(x.c, 0.78f));
    // fy is the line where wall and floor meet. "floorh" is the floor's share of the height: the
    // default 0.28 in a picture 768 high puts the line at about 553.
    float fy = H * (1 - static_cast<float>(x.p.opt.number("floorh", 0.28)));
    // Two separate gradients, the wall from light to its base colour and the floor from light to
    // dark. They do not match at fy; the strip painted at the end of the function covers the
    // joint.
    x.cv.fillWith(rect(0, 0, W, H), [&](float, float y) {
        if (y < fy) return mix(wallTop, wall, y / fy);
        return mix(shade(floor, 1.1f), shade(floor, 0.9f), (y - fy) / (H - fy));
    });
    Rng rng(x.p.name);
    std::string pattern = x.p.opt.text("pattern");
    Rgba faint = withAlpha(kWhite, 0.3f);
    // Pattern sizes are written for a height of 768, where u is 1; at 1536 they double.
    float u = H / 768;  // patterns scale with the picture
    if (pattern == "tiles") {
        float step = 64 * u;
        for (float gx = step; gx < W; gx += step) x.cv.fill(rect(gx - u, 0, gx + u, fy), faint);
        for (float gy = step; gy < fy; gy += step) x.cv.fill(rect(0, gy - u, W, gy + u), faint);
    } else if (pattern == "stripes") {
        for (float gx = 0; gx < W; gx += 80 * u) x.cv.fill(rect(gx, 0, gx + 36 * u, fy), withAlpha(kWhite, 0.16f));
    } else if (pattern == "dots") {
        // Positions are drawn in picture pixels, while the radius is drawn in pattern units and
        // scaled by u afterwards.
        for (int i = 0; i < 40; ++i) { const auto r = rng.draw({{0, W}, {0, fy}, {6, 16}}); x.cv.fill(circle(r[0], r[1], r[2] * u), faint); }
    } else if (pattern == "stars") {
        for (int i = 0; i < 26; ++i) {
            const auto d = rng.draw({{8, 18}, {0, W}, {0, fy * 0.9f}, {0, 70}});
            float r = d[0] * u;
            x.cv.fill(star(d[1], d[2], r, r * 0.45f, 5, d[3]), withAlpha(kWhite, 0.45f));
        }
    } else if (pattern == "sky") {
        x.cv.fill(circle(W * 0.86f, H * 0.14f, 60 * u), Rgba{1, 0.88f, 0.3f, 1});
        for (int i = 0; i < 4; ++i) {
            // Two range() calls are fine here because declarators in one statement are initialised
            // from left to right, unlike the arguments of a call.
            float cx = rng.range(W * 0.08f, W * 0.72f), cy = rng.range(H * 0.08f, fy * 0.5f);
            x.cv.fill(ellipse(cx, cy, 70 * u, 26 * u) | circle(cx - 24 * u, cy - 14 * u, 28 * u) | circle(cx + 20 * u, cy - 20 * u, 32 * u),
                      withAlpha(kWhite, 0.85f));
        }
    } else if (pattern == "shelves") {
        // The factors are doubled below, so the shelves hang at 0.4 and 0.84 of the wall's height.
        for (float sy : {0.2f, 0.42f})
            x.cv.paint(rect(W * 0.62f, fy * sy * 2, W * 0.95f, fy * sy * 2 + 16 * u, 4 * u), Rgba{0.72f, 0.5f, 0.3f, 1}, 2);
    }
    // Chosen apart from the wall pattern, so any wall can go with any floor.
    std::string floorPattern = x.p.opt.text("floorpattern");
    if (floorPattern == "planks")
        for (float gy = fy + 40 * u; gy < H; gy += 44 * u) x.cv.fill(rect(0, gy - u, W, gy + u), withAlpha(shade(floor, 0.6f), 0.5f));
    if (floorPattern == "grass")
        for (int i = 0; i < 60; ++i) {
            float gx = rng.range(0, W), gy = rng.range(fy + 8 * u, H);
            x.cv.fill(capsule(gx, gy, gx + rng.range(-4, 4) * u, gy - 14 * u, 2.5f * u), withAlpha(shade(floor, 0.75f), 0.8f));
        }
    // Painted after the patterns so that it hides both the colour step at the floor line and
    // pattern edges that end there.
    x.cv.fill(rect(0, fy - 3 * u, W, fy + 3 * u), withAlpha(shade(x.c, 0.7f), 0.8f));
    return {W * 0.86f, H * 0.955f, W * 0.24f, H * 0.055f};
}

// One frame of the loading animation: a baby face grows and bobs while a bar fills.
Place paintLoading(Ctx& x) {
    float W = x.W, H = x.H;
    // At least 2 frames, so that the division by n - 1 below cannot be by zero.
    int n = std::max(2, static_cast<int>(x.p.opt.number("of", 47)));
    int f = static_cast<int>(x.p.opt.number("frame", 1));
    // Progress from 0 to 1, with frames counted from 1: of 47 frames, frame 1 gives 0, frame 24
    // gives 0.5 and frame 47 gives 1.
    float t = static_cast<float>(f - 1) / (n - 1);
    x.cv.fillWith(rect(0, 0, W, H), [&](float, float y) { return mix(shade(x.c, 1.2f), shade(x.c, 0.85f), y / H); });
    float r = W * (0.12f + 0.14f * t);
    // Over the whole run the head sways sideways twice and bobs four times. Both sines are zero at
    // t = 0 and t = 1, so the first and last frames have it in the middle.
    float cx = W / 2 + W * 0.06f * std::sin(t * kPi * 4), cy = H * 0.4f - H * 0.02f * std::sin(t * kPi * 8);
    for (int i = 0; i < 12; ++i) {
        float a = i * kPi / 6;
        // The bright spot moves on by one dot a frame. In frame 1, dot 0 gives 119 mod 12 = 11 and
        // is the brightest at 11/12, and dot 1 gives 0 and is the dimmest. Adding 120, a multiple
        // of 12, keeps the value from going negative in runs of up to 120 frames, since fmod keeps
        // the sign.
        float lit = std::fmod(i - f + 120.f, 12.f) / 12.f;
        x.cv.fill(circle(cx + std::cos(a) * r * 1.45f, cy + std::sin(a) * r * 1.45f, r * 0.09f),
                  withAlpha(kWhite, 0.25f + 0.7f * lit));
    }
    Rgba skin{1, 0.84f, 0.72f, 1};
    x.cv.paint(circle(cx, cy, r), skin, 4);
    // The hair is a crescent: a circle moved up, less a circle moved down, cut to the head plus 3
    // pixels so that it hugs the outline.
    x.cv.paint((circle(cx, cy - r * 0.2f, r * 1.02f) - circle(cx, cy + r * 0.12f, r * 0.95f)) & circle(cx, cy, r + 3),
               Rgba{0.55f, 0.35f, 0.2f, 1}, 3);
    // The eyes are closed in one frame out of twelve.
    bool blink = f % 12 == 0;
    for (float s : {-1.f, 1.f}) {
        float ex = cx + s * r * 0.36f, ey = cy + r * 0.05f;
        if (blink) x.cv.fill(capsule(ex - r * 0.12f, ey, ex + r * 0.12f, ey, r * 0.03f), kInk);
        else {
            x.cv.fill(circle(ex, ey, r * 0.12f), kInk);
            x.cv.fill(circle(ex - r * 0.04f, ey - r * 0.04f, r * 0.04f), kWhite);
        }
        x.cv.fill(ellipse(ex + s * r * 0.08f, ey + r * 0.25f, r * 0.13f, r * 0.08f), Rgba{1, 0.5f, 0.55f, 0.45f});
    }
    // Keeping just the lower part of an ellipse's outline leaves a curved smile.
    x.cv.fill(outline(ellipse(cx, cy + r * 0.38f, r * 0.25f, r * 0.15f), r * 0.05f) & rect(0, cy + r * 0.4f, W, H), Rgba{0.85f, 0.25f, 0.35f, 1});
    float bx0 = W * 0.15f, bx1 = W * 0.85f, by0 = H * 0.8f, by1 = H * 0.83f;
    x.cv.paint(rect(bx0, by0, bx1, by1, (by1 - by0) / 2), withAlpha(kWhite, 0.7f), 2);
    // Skipped at t = 0, where the bar would have no width. At t = 1 its right end is bx1 - 3,
    // which leaves the same margin as on the left.
    if (t > 0) x.cv.fill(rect(bx0 + 3, by0 + 3, bx0 + 3 + (bx1 - bx0 - 6) * t, by1 - 3, (by1 - by0) / 2 - 3), Rgba{0.95f, 0.45f, 0.6f, 1});
    return {W / 2, H * 0.72f, W * 0.6f, H * 0.06f};
}

// ---- the baby's parts ----

Place paintFace(Ctx& x) {
    float W = x.W, H = x.H;
    // The painting order counts: cheeks and nose go on the skin first and the eye holes are cut
    // last, so nothing painted can fill a hole again.
    Eyes e = eyesOf(x);
    Shape s = ellipse(W / 2, H / 2, W / 2 - 3, H / 2 - 3);
    x.cv.paint(s, x.c, 3);
    // Cheeks sit below the eyes and 6 pixels further out, to the left or right depending on the
    // half of the face the eye is in.
    for (auto& [ex, ey] : e.at) x.cv.fill(ellipse(ex + (ex < W / 2 ? -6.f : 6.f), ey + e.ry * 2.4f, W * 0.075f, H * 0.04f), Rgba{1, 0.45f, 0.5f, 0.4f});
    // Halfway between the first eye and 0.92 of the height, so the nose follows the eyes: with
    // eyes at 0.5 it lies at 0.71.
    float noseY = (e.at[0].second + H * 0.92f) / 2;
    x.cv.fill(ellipse(W / 2, noseY, W * 0.035f, H * 0.022f), withAlpha(shade(x.c, 0.8f), 0.8f));
    // Holes where the eyes are: the eye whites and balls sit under the face.
    for (auto& [ex, ey] : e.at) x.cv.erase(ellipse(ex, ey, e.rx, e.ry));
    // On the forehead, which the hair covers in the game.
    return {W / 2, H * 0.075f, W * 0.3f, H * 0.06f};
}

// Uses the same centres and radii as the holes cut by paintFace, so eyes made with the same size
// and options fit behind them.
Place paintEyes(Ctx& x) {
    Eyes e = eyesOf(x);
    for (auto& [ex, ey] : e.at) x.cv.paint(ellipse(ex, ey, e.rx, e.ry), x.c, 2);
    return x.centre();
}

Place paintEyeball(Ctx& x) {
    float r = std::min(x.W, x.H) / 2 - 1, cx = x.W / 2, cy = x.H / 2;
    x.cv.fill(circle(cx, cy, r), x.c);
    x.cv.fill(circle(cx, cy, r * 0.55f), shade(x.c, 0.35f));
    x.cv.fill(circle(cx - r * 0.32f, cy - r * 0.32f, r * 0.24f), kWhite);
    return x.centre();
}

Place paintLashes(Ctx& x) {
    Eyes e = eyesOf(x);
    for (auto& [ex, ey] : e.at) {
        float rx = e.rx * 1.08f, ry = e.ry * 1.12f;
        // The ring is slightly larger than the eye, and the rectangle keeps the part above the
        // eye's centre, which leaves an upper lid line.
        x.cv.fill(outline(ellipse(ex, ey, rx, ry), 4) & rect(0, 0, x.W, ey - ry * 0.25f), x.c);
        for (float deg : {-150.f, -120.f, -90.f, -60.f, -30.f}) {
            // y grows downwards, so negative angles point up and -90 is the middle lash. A lash
            // starts on the lid ellipse and runs 7 pixels outwards.
            float a = deg * kPi / 180, px = ex + rx * std::cos(a), py = ey + ry * std::sin(a);
            x.cv.fill(capsule(px, py, px + 7 * std::cos(a), py + 7 * std::sin(a), 1.6f), x.c);
        }
    }
    return x.centre();
}

// Hair: an oval over the head without the part of the face it leaves free ("cut"), so it frames
// the face and covers the forehead; curls along the top.
Place paintHair(Ctx& x) {
    float W = x.W, H = x.H;
    Shape outer = ellipse(W / 2, H * 0.53f, W / 2 - 4, H * 0.47f);
    for (int i = 0; i <= 6; ++i) {
        // Seven curls spread from 200 to 340 degrees, and the fourth, at 270, is at the very top.
        // Their centres lie one curl radius inside the oval, so the curls touch its outline
        // without passing far beyond it.
        float a = (200 + 140.f * i / 6) * kPi / 180;
        outer = outer | circle(W / 2 + (W / 2 - 4 - W * 0.07f) * std::cos(a), H * 0.53f + (H * 0.47f - W * 0.07f) * std::sin(a), W * 0.07f);
    }
    // "cut" is two points, the centre of the opening and then its radii: "150:200+90:110" frees an
    // ellipse round (150, 200), 90 wide and 110 high to each side. Any other number of points
    // selects the default opening.
    auto cut = x.p.opt.points("cut");
    Shape s = cut.size() == 2 ? outer - ellipse(cut[0].first, cut[0].second, cut[1].first, cut[1].second)
                              : outer - ellipse(W / 2, H * 0.8f, W * 0.4f, H * 0.5f);
    x.cv.paint(s, x.c, 3);
    for (float k : {0.36f, 0.5f, 0.64f})
        x.cv.fill(capsule(W * k, H * 0.1f, W * (k - 0.05f), H * 0.3f, 2) & grow(s, -3), shade(x.c, 0.75f));
    gloss(x, grow(s, -3), W * 0.36f, H * 0.14f, W * 0.14f, H * 0.05f);
    // The upper edge of the opening, centre minus radius, or 200 - 110 = 90 in the example above;
    // the default opening also starts at 0.3 of the height. The label is sized to the hair above
    // this edge.
    float top = cut.size() == 2 ? cut[0].second - cut[1].second : H * 0.3f;
    return {W / 2, std::max(H * 0.16f, top * 0.55f), W * 0.45f, std::max(12.f, top * 0.5f)};
}

Place paintSmile(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(ellipse(W / 2, H / 2, W / 2 - 2, H / 2 - 3), x.c, 2);
    Rgba line = shade(x.c, 0.45f);
    float px = W * 0.12f, py = H * 0.4f;
    for (int i = 1; i <= 12; ++i) {
        // The mouth line is a parabola made of 12 short strokes. At t = -1 the formula gives (0.12
        // W, 0.40 H), which is the starting point set above, so a change to the curve must change
        // that too. The middle lies lower, at 0.56 H, so the corners turn up.
        float t = -1 + 2.f * i / 12;
        float qx = W / 2 + t * W * 0.38f, qy = H * 0.56f - t * t * H * 0.16f;
        x.cv.fill(capsule(px, py, qx, qy, 1.6f), line);
        px = qx;
        py = qy;
    }
    x.cv.fill(ellipse(W * 0.55f, H * 0.72f, W * 0.12f, H * 0.08f), withAlpha(kWhite, 0.4f));
    return x.centre();
}

Place paintLipsOpen(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(ellipse(W / 2, H / 2, W * 0.3f, H / 2 - 2), x.c, 2);
    x.cv.fill(ellipse(W / 2, H / 2, W * 0.17f, H * 0.26f), Rgba{0.45f, 0.08f, 0.15f, 1});
    return x.centre();
}

Place paintBody(Ctx& x) {
    float W = x.W, H = x.H;
    Shape torso = rect(W * 0.22f, H * 0.1f, W * 0.78f, H * 0.68f, W * 0.18f);
    Shape neck = rect(W * 0.42f, 0, W * 0.58f, H * 0.16f, 6);
    Shape limbs = capsule(W * 0.27f, H * 0.17f, W * 0.09f, H * 0.5f, W * 0.075f) |
                  capsule(W * 0.73f, H * 0.17f, W * 0.91f, H * 0.5f, W * 0.075f) |
                  circle(W * 0.09f, H * 0.52f, W * 0.07f) | circle(W * 0.91f, H * 0.52f, W * 0.07f);
    // "legs=0": sitting in the bath, the body ends in the water.
    if (x.p.opt.number("legs", 1) > 0)
        limbs = limbs | capsule(W * 0.38f, H * 0.6f, W * 0.36f, H * 0.92f, W * 0.085f) |
                capsule(W * 0.62f, H * 0.6f, W * 0.64f, H * 0.92f, W * 0.085f) |
                ellipse(W * 0.34f, H * 0.94f, W * 0.1f, H * 0.045f) | ellipse(W * 0.66f, H * 0.94f, W * 0.1f, H * 0.045f);
    else
        torso = rect(W * 0.22f, H * 0.1f, W * 0.78f, H * 0.8f, W * 0.18f);
    // The parts are joined before painting, so one dark edge runs round the whole figure; painted
    // one by one they would show edges at the joints. Other painters here join their parts for the
    // same reason.
    Shape s = torso | neck | limbs;
    x.cv.paint(s, x.c, 3);
    x.cv.fill(circle(W / 2, H * 0.48f, 3), shade(x.c, 0.7f));
    return {W / 2, H * 0.36f, W * 0.36f, H * 0.1f};
}

// ---- clothes ----

Place paintDress(Ctx& x) {
    float W = x.W, H = x.H;
    // The collar starts well below the top: the playground shows the dress small under the chin.
    Shape bodice = polygon({{W * 0.33f, H * 0.18f}, {W * 0.67f, H * 0.18f}, {W * 0.75f, H * 0.46f}, {W * 0.25f, H * 0.46f}});
    Shape skirt = grow(polygon({{W * 0.27f, H * 0.42f}, {W * 0.73f, H * 0.42f}, {W * 0.95f, H * 0.95f}, {W * 0.05f, H * 0.95f}}), 6);
    Shape sleeves = ellipse(W * 0.29f, H * 0.25f, W * 0.1f, H * 0.08f) | ellipse(W * 0.71f, H * 0.25f, W * 0.1f, H * 0.08f);
    Shape s = bodice | skirt | sleeves;
    x.cv.paint(s, x.c, 3);
    Rgba deco = withAlpha(shade(x.c, 1.45f), 0.9f);
    Rng rng(x.p.name);
    // The variant picks the decoration and repeats after four, so the default v of 1 gives stripes
    // and so does 5. The decoration is cut to the dress shrunk by 4 pixels, which keeps it off the
    // 3 pixel edge.
    switch (x.v % 4) {
        case 0:
            for (int i = 0; i < 24; ++i) { const auto r = rng.draw({{0, W}, {H * 0.1f, H}}); x.cv.fill(circle(r[0], r[1], W * 0.025f) & grow(s, -4), deco); }
            break;
        case 1:
            for (float gy = H * 0.5f; gy < H; gy += H * 0.1f) x.cv.fill(rect(0, gy, W, gy + H * 0.04f) & grow(s, -4), deco);
            break;
        case 2:
            for (int i = 0; i < 10; ++i) { const auto r = rng.draw({{W * 0.15f, W * 0.85f}, {H * 0.5f, H * 0.9f}}); x.cv.fill(star(r[0], r[1], W * 0.04f, W * 0.018f, 5) & grow(s, -4), deco); }
            break;
        default:
            x.cv.fill(rect(0, H * 0.82f, W, H * 0.9f) & grow(s, -4), deco);
            break;
    }
    // The belt comes after the pattern and covers the zone where bodice and skirt overlap.
    x.cv.fill(rect(W * 0.26f, H * 0.42f, W * 0.74f, H * 0.48f), shade(x.c, 0.7f));
    x.cv.paint(ellipse(W / 2, H * 0.19f, W * 0.11f, H * 0.045f), kWhite, 2);
    return {W / 2, H * 0.72f, W * 0.5f, H * 0.14f};
}

Place paintCap(Ctx& x) {
    float W = x.W, H = x.H;
    Shape dome = ellipse(W / 2, H * 0.8f, W * 0.42f, H * 0.72f) & rect(0, 0, W, H * 0.8f);
    // Odd variants have a brim to the right, even ones a straight brim across.
    Shape brim = (x.v % 2) ? ellipse(W * 0.66f, H * 0.84f, W * 0.32f, H * 0.1f) | capsule(W * 0.12f, H * 0.8f, W * 0.6f, H * 0.8f, H * 0.07f)
                           : capsule(W * 0.05f, H * 0.82f, W * 0.95f, H * 0.82f, H * 0.1f);
    Shape s = dome | brim;
    // Variants divisible by 3 get a ball on top. As this is independent of the brim, 3 has a side
    // brim with a ball, 6 a straight brim with a ball, and the looks repeat after 6.
    if (x.v % 3 == 0) s = s | circle(W / 2, H * 0.1f, H * 0.09f);
    x.cv.paint(s, x.c, 3);
    x.cv.fill(dome & rect(0, H * 0.58f, W, H * 0.7f), shade(x.c, 1.4f));
    gloss(x, dome, W * 0.38f, H * 0.3f, W * 0.12f, H * 0.08f);
    return {W / 2, H * 0.42f, W * 0.55f, H * 0.24f};
}

Place paintGlasses(Ctx& x) {
    Eyes e = eyesOf(x);
    float r = static_cast<float>(x.p.opt.number("lens", x.H * 0.4));
    // A rectangle without size, just a starting value for the union that the loop builds.
    Shape frame = rect(0, 0, 0, 0);
    for (auto& [ex, ey] : e.at) {
        Shape lens = (x.v % 2) ? rect(ex - r, ey - r * 0.8f, ex + r, ey + r * 0.8f, r * 0.35f) : circle(ex, ey, r);
        // The tinted glass goes on inside the loop, before the frame, so the frame's edge stays
        // sharp on top of it.
        x.cv.fill(lens, withAlpha(shade(x.c, 1.6f), 0.3f));
        frame = frame | outline(lens, 6);
    }
    // The eyes must be listed left one first: the bridge, the side arms and the label width bx -
    // ax are worked out from left to right.
    float ax = e.at[0].first, ay = e.at[0].second, bx = e.at[1].first, by = e.at[1].second;
    frame = frame | capsule(ax + r * 0.9f, ay - r * 0.2f, bx - r * 0.9f, by - r * 0.2f, 3) |
            capsule(ax - r, ay - r * 0.2f, 3, ay - r * 0.45f, 3) | capsule(bx + r, by - r * 0.2f, x.W - 3, by - r * 0.45f, 3);
    x.cv.paint(frame, x.c, 1.5f);
    return {x.W / 2, x.H * 0.56f, (bx - ax) * 0.95f, x.H * 0.28f};
}

Place paintShoes(Ctx& x) {
    float W = x.W, H = x.H;
    for (float s : {0.27f, 0.73f}) {
        float cx = W * s;
        Shape foot = ellipse(cx, H * 0.55f, W * 0.2f, H * 0.38f) | rect(cx - W * 0.2f, H * 0.5f, cx + W * 0.2f, H * 0.9f, H * 0.16f);
        x.cv.paint(foot, x.c, 3);
        x.cv.fill(rect(cx - W * 0.21f, H * 0.8f, cx + W * 0.21f, H * 0.97f, H * 0.08f), shade(x.c, 0.45f));
        if (x.v % 2) x.cv.fill(capsule(cx - W * 0.16f, H * 0.45f, cx + W * 0.16f, H * 0.4f, H * 0.05f), kWhite);
        else
            for (float k : {-0.06f, 0.f, 0.06f}) x.cv.fill(circle(cx + W * k, H * 0.38f, H * 0.04f), kWhite);
    }
    return {W / 2, H * 0.62f, W * 0.8f, H * 0.36f};
}

// ---- toys and scenery ----

Place paintCloud(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = ellipse(W * 0.58f, H * 0.44f, W * 0.4f, H * 0.33f) | circle(W * 0.34f, H * 0.38f, H * 0.22f) |
              circle(W * 0.56f, H * 0.2f, H * 0.17f) | circle(W * 0.8f, H * 0.3f, H * 0.2f) |
              circle(W * 0.14f, H * 0.8f, H * 0.075f) | circle(W * 0.05f, H * 0.93f, H * 0.05f);
    x.cv.paint(s, x.c, 3);
    return {W * 0.58f, H * 0.42f, W * 0.6f, H * 0.4f};
}

Place paintBall(Ctx& x) {
    float r = std::min(x.W, x.H) / 2 - 2, cx = x.W / 2, cy = x.H / 2;
    Shape s = circle(cx, cy, r);
    x.cv.paint(s, x.c, 3);
    // The stripes are narrow ellipses as tall as the ball. The two at the sides are centred near
    // the rim, so cutting them to the ball leaves curved slices that make it look round.
    x.cv.fill(ellipse(cx, cy, r * 0.32f, r) & grow(s, -3), kWhite);
    x.cv.fill(ellipse(cx - r * 0.85f, cy, r * 0.32f, r) & grow(s, -3), Rgba{1, 0.85f, 0.2f, 1});
    x.cv.fill(ellipse(cx + r * 0.85f, cy, r * 0.32f, r) & grow(s, -3), Rgba{0.2f, 0.55f, 0.95f, 1});
    gloss(x, s, cx - r * 0.3f, cy - r * 0.5f, r * 0.3f, r * 0.15f);
    return {cx, cy, r * 1.4f, r * 0.5f};
}

Place paintTruck(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(rect(W * 0.03f, H * 0.12f, W * 0.62f, H * 0.68f, 10), x.c, 3);
    x.cv.paint(rect(W * 0.6f, H * 0.3f, W * 0.97f, H * 0.68f, 12), Rgba{0.25f, 0.55f, 0.9f, 1}, 3);
    x.cv.fill(rect(W * 0.68f, H * 0.36f, W * 0.9f, H * 0.5f, 5), Rgba{0.8f, 0.93f, 1, 1});
    for (float s : {0.22f, 0.8f}) {
        x.cv.fill(circle(W * s, H * 0.78f, H * 0.18f), Rgba{0.15f, 0.15f, 0.18f, 1});
        x.cv.fill(circle(W * s, H * 0.78f, H * 0.08f), Rgba{0.75f, 0.75f, 0.8f, 1});
    }
    return {W * 0.32f, H * 0.4f, W * 0.5f, H * 0.4f};
}

Place paintPyramid(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(rect(W / 2 - 8, 24, W / 2 + 8, H - 20, 7), shade(x.c, 1.2f), 2);
    x.cv.paint(circle(W / 2, 22, 15), x.c, 3);
    x.cv.paint(rect(W * 0.06f, H - 28, W * 0.94f, H - 4, 10), x.c, 3);
    // The stacked rings, bottom first, in the colours of the ring pictures.
    std::stringstream stack(x.p.opt.text("stack"));
    std::string item;
    // The stack starts on the upper side of the base and rises by 28 pixels a ring, with rings
    // shrinking to 0.91 of the width. In a 100 x 200 picture the first two rings have their lower
    // sides at 172 and 144 and are 88 and 80 wide. An item that is not a colour is skipped before
    // the step, so it leaves no gap.
    float y = H - 28;
    float ringW = W * 0.88f;
    while (std::getline(stack, item, '+')) {
        Rgba rc;
        if (!parseColour(item, rc)) continue;
        x.cv.paint(rect(W / 2 - ringW / 2, y - 28, W / 2 + ringW / 2, y, 13), rc, 3);
        y -= 28;
        ringW *= 0.91f;
    }
    // The label stays at least 20 pixels above the stack, so a tall stack pushes it up.
    return {W / 2, std::min(H * 0.3f, y - 20), W * 0.9f, 22};
}

Place paintBubble(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = circle(W * 0.36f, H * 0.6f, W * 0.3f) | circle(W * 0.66f, H * 0.56f, W * 0.3f) | circle(W * 0.5f, H * 0.32f, W * 0.26f);
    // The outer rim is painted first, with the same alpha as the main colour, and the colour goes
    // over it 2 pixels further in, so the rim shows as a thin line.
    x.cv.fill(s, Rgba{0.75f, 0.88f, 1, x.c.a});
    x.cv.fill(grow(s, -2), x.c);
    for (auto [cx, cy] : {std::pair{0.38f, 0.5f}, {0.62f, 0.26f}}) x.cv.fill(circle(W * cx, H * cy, W * 0.06f), kWhite);
    return {W / 2, H * 0.58f, W * 0.86f, H * 0.3f};
}

Place paintDrop(Ctx& x) {
    float W = x.W, H = x.H, r = W * 0.42f, cy = H - r - 2;
    // The lower corners of the triangle lie almost on the circle, as 0.86 squared plus 0.5 squared
    // is about 0.99, so the straight sides run into the round part without a step.
    Shape s = circle(W / 2, cy, r) | polygon({{W / 2, 2}, {W / 2 - r * 0.86f, cy - r * 0.5f}, {W / 2 + r * 0.86f, cy - r * 0.5f}});
    x.cv.paint(s, x.c, 2);
    gloss(x, s, W * 0.38f, cy - r * 0.3f, r * 0.25f, r * 0.35f);
    return {W / 2, cy + r * 0.1f, W * 0.9f, r * 0.8f};
}

Place paintDot(Ctx& x) {
    float r = std::min(x.W, x.H) / 2 - 1;
    x.cv.paint(circle(x.W / 2, x.H / 2, r), x.c, 2);
    x.cv.fill(circle(x.W / 2 - r * 0.3f, x.H / 2 - r * 0.3f, r * 0.25f), withAlpha(kWhite, 0.7f));
    return x.centre();
}

Place paintHint(Ctx& x) {
    float W = x.W, H = x.H, r = std::min(W, H) * 0.34f;
    x.cv.fill(circle(W / 2, H / 2, r * 1.3f), withAlpha(x.c, 0.2f));
    x.cv.paint(outline(circle(W / 2, H / 2, r), r * 0.3f), x.c, 3);
    for (int i = 0; i < 4; ++i) {
        // Four short rays on the diagonals, at 45, 135, 225 and 315 degrees.
        float a = (45 + 90 * i) * kPi / 180;
        x.cv.fill(capsule(W / 2 + std::cos(a) * r * 1.25f, H / 2 + std::sin(a) * r * 1.25f, W / 2 + std::cos(a) * r * 1.42f,
                          H / 2 + std::sin(a) * r * 1.42f, r * 0.07f),
                  x.c);
    }
    return x.centre();
}

Place paintFlower(Ctx& x) {
    float W = x.W, H = x.H;
    // A one pixel dot as the starting value of the union; the flower's centre, painted last,
    // covers it.
    Shape petals = circle(W / 2, H / 2, 1);
    for (int i = 0; i < 5; ++i) {
        // The petals are 72 degrees apart, and taking off 90 makes the first one point straight
        // up.
        float a = (i * 72 - 90) * kPi / 180;
        petals = petals | circle(W / 2 + std::cos(a) * W * 0.26f, H / 2 + std::sin(a) * H * 0.26f, W * 0.2f);
    }
    x.cv.paint(petals, x.c, 5);
    x.cv.paint(circle(W / 2, H / 2, W * 0.15f), Rgba{1, 0.6f, 0.1f, 1}, 4);
    return {W / 2, H / 2, W * 0.26f, H * 0.16f};
}

Place paintNappy(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = rect(W * 0.02f, H * 0.02f, W * 0.98f, H * 0.42f, H * 0.12f) |
              (ellipse(W / 2, H * 0.38f, W * 0.36f, H * 0.6f) & rect(0, H * 0.3f, W, H));
    x.cv.paint(s, x.c, 3);
    x.cv.fill(rect(W * 0.05f, H * 0.08f, W * 0.95f, H * 0.13f), shade(x.c, 0.9f));
    for (float s0 : {0.02f, 0.84f}) x.cv.paint(rect(W * s0, H * 0.06f, W * (s0 + 0.14f), H * 0.28f, 5), Rgba{0.55f, 0.8f, 1, 1}, 2);
    // The spots are cut to the nappy's shape, and since the name seeds them, two dirty pictures
    // with different names get different spots.
    if (x.p.opt.number("dirty", 0) > 0) {
        Rng rng(x.p.name);
        for (int i = 0; i < 7; ++i) {
            const auto r = rng.draw({{W * 0.25f, W * 0.75f}, {H * 0.35f, H * 0.85f}, {8, 18}, {6, 12}});
            x.cv.fill(ellipse(r[0], r[1], r[2], r[3]) & s,
                      Rgba{0.55f, 0.42f, 0.2f, 0.7f});
        }
    }
    return {W / 2, H * 0.5f, W * 0.6f, H * 0.22f};
}

Place paintNappyPack(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = rect(3, H * 0.08f, W - 3, H - 3, 14);
    x.cv.paint(s, x.c, 3);
    for (float k : {0.36f, 0.62f}) x.cv.fill(rect(8, H * k - 2, W - 8, H * k + 2), withAlpha(kWhite, 0.7f));
    return {W / 2, H * 0.5f, W * 0.8f, H * 0.3f};
}

Place paintBin(Ctx& x) {
    float W = x.W, H = x.H;
    Shape body = polygon({{W * 0.06f, H * 0.2f}, {W * 0.94f, H * 0.2f}, {W * 0.84f, H - 3}, {W * 0.16f, H - 3}});
    x.cv.paint(body | ellipse(W / 2, H * 0.2f, W * 0.46f, H * 0.15f), x.c, 3);
    x.cv.fill(ellipse(W / 2, H * 0.2f, W * 0.38f, H * 0.09f), shade(x.c, 0.35f));
    return {W / 2, H * 0.62f, W * 0.6f, H * 0.25f};
}

// The body has the same corner points as in paintBin, so at equal size this picture fits over that
// one. It begins lower, at 0.24 of the height, which leaves most of the dark opening of the bin
// behind it in view.
Place paintBinFront(Ctx& x) {
    float W = x.W, H = x.H;
    Shape body = polygon({{W * 0.06f, H * 0.2f}, {W * 0.94f, H * 0.2f}, {W * 0.84f, H - 3}, {W * 0.16f, H - 3}}) & rect(0, H * 0.24f, W, H);
    x.cv.paint(body | capsule(W * 0.08f, H * 0.25f, W * 0.92f, H * 0.25f, 4), x.c, 3);
    for (float k : {0.3f, 0.5f, 0.7f}) x.cv.fill(capsule(W * k, H * 0.4f, W * (k + (k - 0.5f) * 0.15f), H * 0.88f, 2.5f), shade(x.c, 0.8f));
    return {W / 2, H * 0.6f, W * 0.62f, H * 0.26f};
}

Place paintLid(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(rect(W * 0.4f, 2, W * 0.6f, H * 0.5f, 5), shade(x.c, 0.8f), 2);
    x.cv.paint(rect(2, H * 0.38f, W - 2, H - 2, H * 0.25f), x.c, 3);
    return {W / 2, H * 0.69f, W * 0.6f, H * 0.5f};
}

Place paintHand(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = rect(W * 0.22f, H * 0.42f, W * 0.86f, H * 0.92f, W * 0.18f) | capsule(W * 0.34f, H * 0.5f, W * 0.34f, H * 0.08f, W * 0.1f) |
              capsule(W * 0.26f, H * 0.64f, W * 0.07f, H * 0.5f, W * 0.09f) | circle(W * 0.54f, H * 0.46f, W * 0.1f) |
              circle(W * 0.72f, H * 0.48f, W * 0.1f);
    x.cv.paint(s, x.c, 3);
    x.cv.paint(rect(W * 0.26f, H * 0.86f, W * 0.84f, H - 2, 6), Rgba{0.3f, 0.55f, 0.95f, 1}, 2);
    return {W * 0.56f, H * 0.7f, W * 0.5f, H * 0.16f};
}

Place paintTissueBox(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(rect(3, H * 0.3f, W - 3, H - 3, 10), x.c, 3);
    x.cv.fill(ellipse(W / 2, H * 0.36f, W * 0.25f, H * 0.05f), shade(x.c, 0.5f));
    x.cv.paint(polygon({{W * 0.3f, H * 0.38f}, {W * 0.36f, H * 0.06f}, {W * 0.5f, H * 0.16f}, {W * 0.64f, H * 0.03f}, {W * 0.7f, H * 0.38f}}),
               kWhite, 2);
    return {W / 2, H * 0.68f, W * 0.8f, H * 0.28f};
}

Place paintTissue(Ctx& x) {
    float W = x.W, H = x.H;
    Rng rng(x.p.name);
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < 12; ++i) {
        // Twelve corners, 30 degrees apart, at a random distance between 0.36 and 0.48 of the
        // size. That gives a crumpled outline which stays inside the picture.
        float a = i * kPi / 6, r = rng.range(0.36f, 0.48f);
        pts.emplace_back(W / 2 + std::cos(a) * W * r, H / 2 + std::sin(a) * H * r);
    }
    Shape s = polygon(pts);
    x.cv.paint(s, x.c, 2);
    for (int i = 0; i < 4; ++i) {
        const auto r = rng.draw({{W * 0.25f, W * 0.75f}, {H * 0.25f, H * 0.75f}, {W * 0.25f, W * 0.75f}, {H * 0.25f, H * 0.75f}});
        x.cv.fill(capsule(r[0], r[1], r[2], r[3], 1) & s,
                  Rgba{0.75f, 0.8f, 0.88f, 1});
    }
    return x.centre();
}

Place paintTube(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(rect(W * 0.3f, 2, W * 0.7f, H * 0.2f, 4), Rgba{0.38f, 0.49f, 0.55f, 1}, 2);
    x.cv.paint(rect(W * 0.12f, H * 0.17f, W * 0.88f, H * 0.9f, 10), x.c, 3);
    x.cv.paint(rect(W * 0.08f, H * 0.88f, W * 0.92f, H - 2, 3), shade(x.c, 0.85f), 2);
    x.cv.fill(rect(W * 0.14f, H * 0.3f, W * 0.86f, H * 0.4f), Rgba{1, 0.55f, 0.7f, 1});
    return {W / 2, H * 0.6f, W * 0.8f, H * 0.2f};
}

Place paintPowder(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(rect(W * 0.1f, H * 0.22f, W * 0.9f, H - 3, 12), x.c, 3);
    x.cv.paint(rect(W * 0.18f, H * 0.04f, W * 0.82f, H * 0.25f, 8), kWhite, 2);
    for (float k : {0.38f, 0.5f, 0.62f}) x.cv.fill(circle(W * k, H * 0.12f, 2.5f), Rgba{0.5f, 0.5f, 0.55f, 1});
    return {W / 2, H * 0.6f, W * 0.8f, H * 0.24f};
}

Place paintSoap(Ctx& x) {
    float W = x.W, H = x.H;
    Shape bar = rect(4, H * 0.22f, W - 4, H - 4, H * 0.3f);
    x.cv.paint(bar, x.c, 3);
    gloss(x, bar, W * 0.4f, H * 0.38f, W * 0.25f, H * 0.07f);
    for (auto [bx, by, br] : {std::tuple{0.7f, 0.2f, 0.09f}, {0.82f, 0.12f, 0.06f}, {0.6f, 0.1f, 0.05f}})
        x.cv.paint(circle(W * bx, H * by, W * br), withAlpha(kWhite, 0.9f), 1.5f);
    return {W / 2, H * 0.62f, W * 0.8f, H * 0.36f};
}

// The hand-held shower: its head lies at the top right, where the finger holds it.
Place paintShower(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(capsule(W * 0.62f, H * 0.3f, W * 0.2f, H * 0.94f, W * 0.1f), x.c, 3);
    Shape head = turned(ellipse(W * 0.66f, H * 0.2f, W * 0.3f, H * 0.12f), W * 0.66f, H * 0.2f, -25);
    x.cv.paint(head, Rgba{0.82f, 0.86f, 0.9f, 1}, 3);
    // The holes rise as they go right, to follow the head, which is turned 25 degrees
    // anticlockwise.
    for (int i = -2; i <= 2; ++i) x.cv.fill(circle(W * 0.66f + i * W * 0.08f, H * 0.2f - i * H * 0.022f, 2), Rgba{0.3f, 0.5f, 0.7f, 1});
    // Held by its head, the shower hangs off the left edge: the label sits on the part that shows.
    return {W * 0.66f, H * 0.56f, W * 0.62f, H * 0.12f};
}

Place paintTowel(Ctx& x) {
    float W = x.W, H = x.H;
    bool open = x.p.opt.number("open", 0) > 0;
    Shape s = open ? polygon({{4, H * 0.1f}, {W * 0.3f, 4}, {W * 0.7f, H * 0.12f}, {W - 4, 4}, {W - 4, H * 0.9f}, {W * 0.7f, H - 4},
                              {W * 0.3f, H * 0.88f}, {4, H - 4}})
                   : rect(3, 3, W - 3, H - 3, 12);
    x.cv.paint(s, x.c, 3);
    for (float k : {0.16f, 0.26f, 0.74f, 0.84f}) x.cv.fill(rect(0, H * k, W, H * k + H * 0.04f) & grow(s, -3), withAlpha(kWhite, 0.7f));
    return x.centre();
}

Place paintTub(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = ellipse(W / 2, H * 0.3f, W / 2 - 3, H * 0.2f) | rect(W * 0.03f, H * 0.3f, W * 0.97f, H * 0.86f, H * 0.3f) |
              circle(W * 0.15f, H * 0.9f, H * 0.08f) | circle(W * 0.85f, H * 0.9f, H * 0.08f);
    x.cv.paint(s, x.c, 4);
    x.cv.fill(ellipse(W / 2, H * 0.3f, W / 2 - 18, H * 0.13f), shade(x.c, 0.82f));
    return {W / 2, H * 0.6f, W * 0.4f, H * 0.2f};
}

Place paintTubFront(Ctx& x) {
    float W = x.W, H = x.H;
    // The upper part stays clear, so the water in front of the baby shows above the rim.
    Shape s = rect(3, H * 0.38f, W - 3, H * 0.86f, H * 0.24f) | circle(W * 0.14f, H * 0.88f, H * 0.1f) | circle(W * 0.86f, H * 0.88f, H * 0.1f);
    x.cv.paint(s, x.c, 4);
    x.cv.fill(capsule(14, H * 0.42f, W - 14, H * 0.42f, H * 0.035f), withAlpha(kWhite, 0.8f));
    x.cv.fill(rect(W * 0.1f, H * 0.74f, W * 0.9f, H * 0.77f), Rgba{0.55f, 0.8f, 0.95f, 0.8f});
    return {W / 2, H * 0.6f, W * 0.3f, H * 0.16f};
}

Place paintWater(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = ellipse(W / 2, H / 2, W / 2 - 2, H / 2 - 2);
    x.cv.fill(s, x.c);
    x.cv.fill(outline(s, 3), withAlpha(shade(x.c, 1.4f), x.c.a));
    for (float k : {0.3f, 0.55f, 0.75f})
        x.cv.fill(capsule(W * (k - 0.08f), H * 0.45f, W * (k + 0.08f), H * 0.45f, 2) & s, withAlpha(kWhite, 0.6f));
    return x.centre();
}

Place paintChair(Ctx& x) {
    float W = x.W, H = x.H;
    // The legs spread outwards: one starting at 0.18 of the width ends at 0.08, and its mirror
    // image goes from 0.82 to 0.92. They are drawn before the seat, which hides their upper ends.
    for (float s : {0.18f, 0.82f}) x.cv.paint(capsule(W * s, H * 0.7f, W * (s < 0.5f ? 0.08f : 0.92f), H - 6, 8), shade(x.c, 0.85f), 2);
    x.cv.paint(rect(W * 0.1f, 3, W * 0.9f, H * 0.76f, W * 0.2f), x.c, 4);
    x.cv.fill(rect(W * 0.2f, H * 0.08f, W * 0.8f, H * 0.68f, W * 0.14f), shade(x.c, 1.2f));
    return {W / 2, H * 0.72f, W * 0.4f, H * 0.06f};
}

Place paintTable(Ctx& x) {
    float W = x.W, H = x.H;
    for (float s : {0.06f, 0.88f}) x.cv.paint(rect(W * s, H * 0.5f, W * (s + 0.06f), H - 2, 4), shade(x.c, 0.8f), 2);
    x.cv.paint(rect(W * 0.03f, H * 0.14f, W * 0.97f, H * 0.62f, 10), x.c, 3);
    x.cv.paint(rect(2, 2, W - 2, H * 0.2f, 8), shade(x.c, 1.2f), 3);
    return {W / 2, H * 0.42f, W * 0.4f, H * 0.26f};
}

Place paintFaceDust(Ctx& x) {
    float W = x.W, H = x.H;
    Rng rng(x.p.name);
    for (int i = 0; i < 11; ++i) {
        // The specks share the circle evenly and are then shifted by up to 0.2 radians. The
        // spacing is about 0.57, so neighbours cannot swap places, and the middle of the face
        // stays free.
        float a = i * 2 * kPi / 11 + rng.range(-0.2f, 0.2f);
        x.cv.fill(circle(W / 2 + std::cos(a) * W * 0.38f, H / 2 + std::sin(a) * H * 0.36f, rng.range(4, 8)), x.c);
    }
    return x.centre();
}

Place paintBottle(Ctx& x) {
    float W = x.W, H = x.H;
    float tilt = static_cast<float>(x.p.opt.number("tilt", 0));
    // Drawn upright in a box of bw x bh centred in the picture, then turned.
    float bw = tilt != 0 ? std::min(W, H) * 0.55f : W, bh = tilt != 0 ? std::max(W, H) * 0.9f : H;
    float ox = (W - bw) / 2, oy = (H - bh) / 2;
    // Turns a part about the picture's centre, or leaves it alone without a tilt. New parts of the
    // bottle have to go through T as well, or they stay upright while the rest turns.
    auto T = [&](Shape s) { return tilt != 0 ? turned(s, W / 2, H / 2, tilt) : s; };
    Shape body = T(rect(ox + bw * 0.14f, oy + bh * 0.34f, ox + bw * 0.86f, oy + bh - 3, bw * 0.2f));
    x.cv.paint(body, Rgba{0.88f, 0.95f, 1, 1}, 3);
    // The contents are the bottle's inside below 0.44 of its height. The rectangle reaches far
    // past the right side and the bottom so that only its upper edge, the fill level, shows; it is
    // turned too, so the level stays square to the bottle.
    x.cv.fill(grow(body, -3) & T(rect(0, oy + bh * 0.44f, W * 4, oy + bh * 2)), x.c);
    for (float k : {0.55f, 0.68f, 0.81f})
        x.cv.fill(T(rect(ox + bw * 0.2f, oy + bh * k, ox + bw * 0.36f, oy + bh * k + 2)), Rgba{0.4f, 0.6f, 0.85f, 1});
    x.cv.paint(T(ellipse(ox + bw / 2, oy + bh * 0.14f, bw * 0.16f, bh * 0.12f) | rect(ox + bw * 0.38f, oy + bh * 0.14f, ox + bw * 0.62f, oy + bh * 0.26f)),
               Rgba{0.95f, 0.78f, 0.55f, 1}, 2);
    x.cv.paint(T(rect(ox + bw * 0.22f, oy + bh * 0.24f, ox + bw * 0.78f, oy + bh * 0.36f, 5)), colourOpt(x.p.opt, "band", Rgba{1, 0.55f, 0.7f, 1}), 2);
    // The label is not turned: it stays level and lies in the lower part of the picture.
    return {W / 2, H * 0.68f, bw * 0.64f, bh * 0.16f};
}

Place paintBowl(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = (ellipse(W / 2, H * 0.35f, W / 2 - 3, H * 0.62f) & rect(0, H * 0.35f, W, H)) | ellipse(W / 2, H * 0.35f, W / 2 - 3, H * 0.3f);
    x.cv.paint(s, x.c, 3);
    x.cv.fill(ellipse(W / 2, H * 0.35f, W / 2 - 14, H * 0.2f), shade(x.c, 0.7f));
    return {W / 2, H * 0.75f, W * 0.5f, H * 0.2f};
}

Place paintBowlFront(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = (ellipse(W / 2, H * 0.33f, W / 2 - 3, H * 0.64f) & rect(0, H * 0.33f, W, H)) | capsule(6, H * 0.33f, W - 6, H * 0.33f, 5);
    x.cv.paint(s, x.c, 3);
    x.cv.fill(rect(W * 0.2f, H * 0.5f, W * 0.8f, H * 0.56f) & s, withAlpha(kWhite, 0.6f));
    return {W / 2, H * 0.7f, W * 0.5f, H * 0.24f};
}

Place paintFood(Ctx& x) {
    float W = x.W, H = x.H;
    float top = static_cast<float>(x.p.opt.number("top", 0.05)) * H;
    // The ellipse is centred on the bottom edge and is H - top high, so its peak is exactly at
    // top. With H = 100 and the default 0.05 the heap starts at y = 5 and the label lies at 43.
    Shape heap = ellipse(W / 2, H, W * 0.44f, H - top) & rect(0, 0, W, H);
    x.cv.paint(heap, x.c, 3);
    Rng rng(x.p.name);
    for (int i = 0; i < 16; ++i) { const auto r = rng.draw({{W * 0.1f, W * 0.9f}, {top, H}}); x.cv.fill(circle(r[0], r[1], 3.5f) & grow(heap, -3), Rgba{0.4f, 0.75f, 0.3f, 1}); }
    return {W / 2, std::min(H * 0.62f, top + (H - top) * 0.4f), W * 0.6f, std::min(H * 0.35f, H - top)};
}

Place paintSpoon(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(capsule(W * 0.3f, H / 2, W * 0.96f, H / 2, H * 0.13f), x.c, 2);
    x.cv.paint(ellipse(W * 0.17f, H / 2, W * 0.15f, H * 0.38f), x.c, 2);
    return {W * 0.64f, H / 2, W * 0.5f, H * 0.4f};
}

// The spoon in the hand: the finger holds the end of the handle at the top right; the bowl lies
// 130 to the left and 35 below, where the game puts its hit probe.
Place paintSpoonInHand(Ctx& x) {
    float W = x.W, H = x.H;
    // The offsets are fixed pixels and do not scale, because the position of the bowl relative to
    // the grip must stay the same whatever the picture's size.
    float ax = W * 0.9f, ay = H * 0.2f, bx = ax - 130, by = ay + 35;
    // The angle from the grip to the bowl, about 165 degrees. An ellipse looks the same after half
    // a turn, so this tilts the bowl by about 15 degrees, in line with the handle.
    float deg = std::atan2(by - ay, bx - ax) * 180 / kPi;
    x.cv.paint(capsule(ax, ay, bx + 20, by - 5, 6), x.c, 2);
    x.cv.paint(turned(ellipse(bx, by, 27, 18), bx, by, deg), x.c, 2);
    if (x.p.opt.number("food", 0) > 0) {
        x.cv.paint(turned(ellipse(bx, by - 4, 21, 12), bx, by, deg), Rgba{0.94f, 0.75f, 0.38f, 1}, 2);
        x.cv.fill(circle(bx - 6, by - 6, 3) | circle(bx + 6, by - 3, 3), Rgba{0.4f, 0.75f, 0.3f, 1});
    }
    return {W * 0.62f, H * 0.22f, W * 0.4f, H * 0.26f};
}

Place paintTrash(Ctx& x) {
    float W = x.W, H = x.H;
    // A missing or unlisted kind ends in the last branch, the bag.
    std::string kind = x.p.opt.text("kind");
    Rng rng(x.p.name);
    if (kind == "can") {
        x.cv.paint(rect(W * 0.16f, H * 0.1f, W * 0.84f, H - 3, 8), x.c, 3);
        x.cv.fill(rect(W * 0.16f, H * 0.4f, W * 0.84f, H * 0.56f), kWhite);
        x.cv.paint(ellipse(W / 2, H * 0.1f, W * 0.34f, H * 0.07f), Rgba{0.8f, 0.8f, 0.85f, 1}, 2);
    } else if (kind == "paper") {
        std::vector<std::pair<float, float>> pts;
        for (int i = 0; i < 11; ++i) {
            float a = i * 2 * kPi / 11, r = rng.range(0.36f, 0.48f);
            pts.emplace_back(W / 2 + std::cos(a) * W * r, H / 2 + std::sin(a) * H * r);
        }
        Shape s = polygon(pts);
        x.cv.paint(s, x.c, 2);
        for (int i = 0; i < 4; ++i) {
            const auto r = rng.draw({{W * 0.2f, W * 0.8f}, {H * 0.2f, H * 0.8f}, {W * 0.2f, W * 0.8f}, {H * 0.2f, H * 0.8f}});
            x.cv.fill(capsule(r[0], r[1], r[2], r[3], 1.2f) & s,
                      shade(x.c, 0.7f));
        }
    } else if (kind == "banana") {
        // An ellipse less a second one set higher leaves a crescent with both ends up; the
        // rectangle cuts off what lies above the picture.
        Shape s = (ellipse(W / 2, H * 0.02f, W * 0.47f, H * 0.92f) - ellipse(W / 2, -H * 0.2f, W * 0.44f, H * 0.88f)) & rect(0, 0, W, H);
        x.cv.paint(s, x.c, 3);
        x.cv.fill(circle(W * 0.06f, H * 0.12f, 5) | circle(W * 0.94f, H * 0.12f, 5), Rgba{0.45f, 0.3f, 0.15f, 1});
    } else if (kind == "bottle") {
        x.cv.paint(rect(W * 0.14f, H * 0.3f, W * 0.86f, H - 3, W * 0.2f) | rect(W * 0.34f, H * 0.12f, W * 0.66f, H * 0.34f, 4), x.c, 3);
        x.cv.paint(rect(W * 0.3f, 2, W * 0.7f, H * 0.14f, 3), Rgba{0.2f, 0.4f, 0.9f, 1}, 2);
    } else if (kind == "box") {
        x.cv.paint(rect(W * 0.12f, H * 0.3f, W * 0.88f, H - 3, 4) | polygon({{W * 0.12f, H * 0.32f}, {W * 0.5f, H * 0.12f}, {W * 0.88f, H * 0.32f}}),
                   x.c, 3);
        x.cv.fill(capsule(W * 0.6f, H * 0.2f, W * 0.72f, 3, 2.5f), Rgba{1, 0.4f, 0.5f, 1});
    } else if (kind == "apple") {
        Shape s = circle(W / 2, H * 0.26f, W * 0.3f) | circle(W / 2, H * 0.74f, W * 0.3f) | rect(W * 0.36f, H * 0.2f, W * 0.64f, H * 0.8f, 6);
        x.cv.paint(s, x.c, 3);
        x.cv.fill(rect(W * 0.4f, H * 0.3f, W * 0.6f, H * 0.7f, 6), Rgba{1, 0.95f, 0.8f, 1});
        x.cv.fill(capsule(W / 2, 2, W * 0.52f, H * 0.08f, 2), Rgba{0.45f, 0.3f, 0.15f, 1});
    } else {  // a bag
        x.cv.paint(outline(ellipse(W / 2, H * 0.22f, W * 0.2f, H * 0.15f), 5) & rect(0, 0, W, H * 0.3f), shade(x.c, 0.8f), 1);
        x.cv.paint(rect(W * 0.1f, H * 0.28f, W * 0.9f, H - 3, 12), x.c, 3);
    }
    return {W / 2, H * 0.62f, W * 0.9f, H * 0.3f};
}

Place paintDust(Ctx& x) {
    float W = x.W, H = x.H;
    Rng rng(x.p.name);
    Shape s = ellipse(W / 2, H / 2, W * 0.4f, H * 0.34f);
    for (int i = 0; i < 7; ++i) { const auto r = rng.draw({{W * 0.2f, W * 0.8f}, {H * 0.3f, H * 0.7f}, {W * 0.08f, W * 0.16f}, {H * 0.15f, H * 0.28f}}); s = s | ellipse(r[0], r[1], r[2], r[3]); }
    x.cv.fill(s, x.c);
    // The specks are cut to the joined blobs, so none floats beside the heap.
    for (int i = 0; i < 25; ++i) { const auto r = rng.draw({{W * 0.15f, W * 0.85f}, {H * 0.2f, H * 0.8f}, {2, 5}}); x.cv.fill(circle(r[0], r[1], r[2]) & s, shade(x.c, 0.6f)); }
    return {W / 2, H / 2, W * 0.4f, H * 0.3f};
}

// The mop: held at the top of its handle (top right); its head hangs below.
Place paintMop(Ctx& x) {
    float W = x.W, H = x.H;
    x.cv.paint(capsule(W * 0.9f, H * 0.08f, W * 0.62f, H * 0.66f, 6), Rgba{0.77f, 0.6f, 0.42f, 1}, 2);
    // Nine strands, from 0.32 to 0.928 of the width. The limit of 0.93 is just above the last
    // value, so that small rounding errors in the sum do not drop the last strand.
    for (float k = 0.32f; k <= 0.93f; k += 0.076f) x.cv.paint(capsule(W * k, H * 0.72f, W * (k - 0.03f), H * 0.97f, 5), x.c, 1.5f);
    // The bar comes after the strands and covers their upper ends.
    x.cv.paint(rect(W * 0.26f, H * 0.62f, W * 0.97f, H * 0.74f, 8), shade(x.c, 0.75f), 2);
    return {W * 0.62f, H * 0.85f, W * 0.62f, H * 0.14f};
}

Place paintTeddy(Ctx& x) {
    float W = x.W, H = x.H;
    // Even variants have long upright ears, odd ones round ears.
    Shape ears = (x.v % 2 == 0) ? capsule(W * 0.38f, H * 0.2f, W * 0.32f, H * 0.02f + 6, W * 0.07f) | capsule(W * 0.62f, H * 0.2f, W * 0.68f, H * 0.02f + 6, W * 0.07f)
                                : circle(W * 0.3f, H * 0.13f, W * 0.1f) | circle(W * 0.7f, H * 0.13f, W * 0.1f);
    Shape s = ears | circle(W / 2, H * 0.3f, W * 0.24f) | ellipse(W / 2, H * 0.68f, W * 0.3f, H * 0.27f) |
              circle(W * 0.2f, H * 0.6f, W * 0.1f) | circle(W * 0.8f, H * 0.6f, W * 0.1f) | circle(W * 0.32f, H * 0.9f, W * 0.11f) |
              circle(W * 0.68f, H * 0.9f, W * 0.11f);
    x.cv.paint(s, x.c, 3);
    x.cv.fill(ellipse(W / 2, H * 0.38f, W * 0.1f, H * 0.06f), shade(x.c, 1.4f));
    x.cv.fill(circle(W * 0.41f, H * 0.27f, 3.5f) | circle(W * 0.59f, H * 0.27f, 3.5f) | circle(W / 2, H * 0.36f, 3), kInk);
    x.cv.fill(ellipse(W / 2, H * 0.7f, W * 0.17f, H * 0.14f), shade(x.c, 1.3f));
    return {W / 2, H * 0.7f, W * 0.5f, H * 0.14f};
}

Place paintMobile(Ctx& x) {
    float W = x.W, H = x.H;
    Rgba wood{0.77f, 0.6f, 0.42f, 1};
    x.cv.fill(capsule(W / 2, 2, W / 2, H * 0.14f, 2), wood);
    x.cv.paint(capsule(W * 0.1f, H * 0.14f, W * 0.9f, H * 0.14f, 5), wood, 2);
    for (auto [k, len] : {std::pair{0.18f, 0.55f}, {0.5f, 0.74f}, {0.82f, 0.55f}}) {
        float cx = W * k, cy = H * len;
        // The string ends at cy, and the item's centre lies one radius r below it, so the item
        // hangs from the string's end.
        x.cv.fill(capsule(cx, H * 0.14f, cx, cy, 1.2f), Rgba{0.4f, 0.4f, 0.45f, 1});
        float r = W * 0.11f;
        // Variants cycle through three looks: 1 gives stars, 2 crescents cut from a circle by a
        // second circle, and 3 plain circles.
        Shape item = (x.v % 3 == 1) ? star(cx, cy + r, r, r * 0.45f, 5)
                     : (x.v % 3 == 2) ? circle(cx, cy + r, r) - circle(cx + r * 0.45f, cy + r * 0.75f, r * 0.8f)
                                      : circle(cx, cy + r, r);
        // The comparison with 0.5f is exact because the value comes from the same literal in the
        // list above; it makes the middle item lighter.
        x.cv.paint(item, k == 0.5f ? shade(x.c, 1.3f) : x.c, 2);
    }
    return {W / 2, H * 0.32f, W * 0.7f, H * 0.13f};
}

Place paintSheet(Ctx& x) {
    float W = x.W, H = x.H;
    Shape s = rect(4, 4, W - 4, H - 4, 30);
    x.cv.paint(s, x.c, 4);
    Rgba deco = withAlpha(shade(x.c, 1.4f), 0.85f);
    Rng rng(x.p.name);
    // The variant picks the pattern and repeats after five: 1 stripes, 2 dots, 3 stars, 4 squares,
    // and 5 falls to the default, waves.
    switch (x.v % 5) {
        case 1:
            for (float gx = 30; gx < W; gx += 60) x.cv.fill(rect(gx, 8, gx + 24, H - 8) & s, deco);
            break;
        case 2:
            for (float gy = 40; gy < H; gy += 60)
                for (float gx = 40; gx < W; gx += 60) x.cv.fill(circle(gx, gy, 10), deco);
            break;
        case 3:
            for (int i = 0; i < 30; ++i) { const auto r = rng.draw({{30, W - 30}, {30, H - 30}}); x.cv.fill(star(r[0], r[1], 16, 7, 5), deco); }
            break;
        case 4:
            for (float gy = 8; gy < H; gy += 80)
                for (float gx = 8; gx < W; gx += 80) x.cv.fill(rect(gx, gy, gx + 40, gy + 40) & s, deco);
            break;
        default:
            // The lower half of a wide, flat ellipse's outline makes a hanging arc. Its half width
            // of 0.6 W passes the picture's sides, so the arc runs from edge to edge of the sheet.
            // The 40 pixel strip is enough for an arc 30 deep and 8 wide.
            for (float gy = 60; gy < H; gy += 70) x.cv.fill(outline(ellipse(W / 2, gy, W * 0.6f, 30), 8) & s & rect(0, gy, W, gy + 40), deco);
            break;
    }
    x.cv.paint(rect(W * 0.28f, 14, W * 0.72f, H * 0.16f, 24), kWhite, 3);
    return {W * 0.86f, H * 0.9f, W * 0.22f, H * 0.07f};
}

Place paintParticle(Ctx& x) {
    float W = x.W, H = x.H, R = std::min(W, H) / 2;
    x.cv.fillWith(circle(W / 2, H / 2, R), [&](float px, float py) {
        // t is 0 in the centre and 1 at the rim. It is held at 1 because smoothed pixels can lie
        // just outside the circle, where 1 - t would be negative and pow with a fractional
        // exponent would give no number. Halfway out, the alpha is about a third of the full
        // value.
        float t = std::min(1.f, std::hypot(px - W / 2, py - H / 2) / R);
        return withAlpha(x.c, x.c.a * std::pow(1 - t, 1.6f));
    });
    return x.centre();
}

Place paintParticleStar(Ctx& x) {
    float W = x.W, H = x.H, R = std::min(W, H) / 2;
    x.cv.fillWith(circle(W / 2, H / 2, R), [&](float px, float py) {
        float t = std::min(1.f, std::hypot(px - W / 2, py - H / 2) / R);
        // A soft glow behind the star. It starts at a fixed alpha of 0.45 and does not depend on
        // the colour's own alpha, unlike paintParticle.
        return withAlpha(x.c, 0.45f * std::pow(1 - t, 2.f));
    });
    x.cv.fill(star(W / 2, H / 2, R * 0.95f, R * 0.4f, 5), x.c);
    return x.centre();
}

// The title screen's baby: a whole little figure, waving.
Place paintKid(Ctx& x) {
    float W = x.W, H = x.H;
    Rgba suit = colourOpt(x.p.opt, "suit", Rgba{0.5f, 0.78f, 0.9f, 1});
    float hr = W * 0.3f, hx = W / 2, hy = H * 0.28f;
    // The arms come first, then the suit, then the head, so that the shoulders disappear behind
    // the suit and the head lies over its collar.
    x.cv.paint(capsule(W * 0.3f, H * 0.58f, W * 0.1f, H * 0.4f, W * 0.07f) | capsule(W * 0.7f, H * 0.58f, W * 0.9f, H * 0.4f, W * 0.07f), x.c, 3);
    x.cv.paint(rect(W * 0.24f, H * 0.5f, W * 0.76f, H * 0.9f, W * 0.18f) | ellipse(W * 0.38f, H * 0.93f, W * 0.12f, H * 0.05f) |
                   ellipse(W * 0.62f, H * 0.93f, W * 0.12f, H * 0.05f),
               suit, 3);
    x.cv.paint(circle(hx, hy, hr), x.c, 3);
    // The same crescent of hair as in paintLoading, from two shifted circles cut to the head.
    x.cv.paint((circle(hx, hy - hr * 0.2f, hr * 1.02f) - circle(hx, hy + hr * 0.15f, hr * 0.95f)) & circle(hx, hy, hr + 3),
               Rgba{0.55f, 0.35f, 0.2f, 1}, 3);
    // With "blink" above 0 the eyes become closed lines and the rest stays the same, so a picture
    // with it and one without can serve as two frames.
    bool blink = x.p.opt.number("blink", 0) > 0;
    for (float s : {-1.f, 1.f}) {
        float ex = hx + s * hr * 0.38f, ey = hy + hr * 0.08f;
        if (blink) x.cv.fill(capsule(ex - hr * 0.13f, ey, ex + hr * 0.13f, ey, 2.5f), kInk);
        else {
            x.cv.fill(circle(ex, ey, hr * 0.13f), kInk);
            x.cv.fill(circle(ex - 3, ey - 3, hr * 0.045f), kWhite);
        }
        x.cv.fill(ellipse(ex + s * 8, ey + hr * 0.28f, hr * 0.14f, hr * 0.08f), Rgba{1, 0.45f, 0.5f, 0.45f});
    }
    x.cv.fill(outline(ellipse(hx, hy + hr * 0.38f, hr * 0.25f, hr * 0.16f), 4) & rect(0, hy + hr * 0.42f, W, H), Rgba{0.85f, 0.25f, 0.35f, 1});
    return {W / 2, H * 0.72f, W * 0.44f, H * 0.09f};
}

using Painter = Place (*)(Ctx&);

// The one list of shapes, keyed by the word used in the asset list. parsePicture checks against
// it, drawPicture calls through it and pictureShapes lists it, so a new painter needs just an
// entry here.
const std::map<std::string, Painter>& painters() {
    static const std::map<std::string, Painter> table = {
        {"fill", paintFill},          {"rect", paintRect},           {"round", paintRound},       {"button", paintButton},
        {"ring", paintRing},          {"board", paintBoard},         {"title", paintTitle},       {"tile", paintTile},
        {"lock", paintLock},          {"bg", paintBackground},       {"loading", paintLoading},   {"face", paintFace},
        {"eyes", paintEyes},          {"eyeball", paintEyeball},     {"lashes", paintLashes},     {"hair", paintHair},
        {"smile", paintSmile},        {"lipsopen", paintLipsOpen},   {"body", paintBody},         {"dress", paintDress},
        {"cap", paintCap},            {"glasses", paintGlasses},     {"shoes", paintShoes},       {"cloud", paintCloud},
        {"ball", paintBall},          {"truck", paintTruck},         {"pyramid", paintPyramid},   {"bubble", paintBubble},
        {"drop", paintDrop},          {"dot", paintDot},             {"hint", paintHint},         {"flower", paintFlower},
        {"nappy", paintNappy},        {"nappypack", paintNappyPack}, {"bin", paintBin},           {"binfront", paintBinFront},
        {"lid", paintLid},            {"hand", paintHand},           {"tissuebox", paintTissueBox}, {"tissue", paintTissue},
        {"tube", paintTube},          {"powder", paintPowder},       {"soap", paintSoap},         {"shower", paintShower},
        {"towel", paintTowel},        {"tub", paintTub},             {"tubfront", paintTubFront}, {"water", paintWater},
        {"chair", paintChair},        {"table", paintTable},         {"facedust", paintFaceDust}, {"bottle", paintBottle},
        {"bowl", paintBowl},          {"bowlfront", paintBowlFront}, {"food", paintFood},         {"spoon", paintSpoon},
        {"spoonhand", paintSpoonInHand}, {"trash", paintTrash},      {"dust", paintDust},         {"mop", paintMop},
        {"teddy", paintTeddy},        {"mobile", paintMobile},       {"sheet", paintSheet},       {"particle", paintParticle},
        {"particlestar", paintParticleStar}, {"kid", paintKid},
    };
    return table;
}

}  // namespace

// The words are copied once, on the first call, and are in alphabetical order because they come
// from a map.
const std::vector<std::string>& pictureShapes() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (auto& [k, p] : painters()) v.push_back(k);
        return v;
    }();
    return names;
}

// Reads fields 0 to 3 directly, which works because parseManifest demands four columns for a
// picture. On failure, out may be partly filled and should not be used.
bool parsePicture(const Entry& e, PictureLine& out, std::string& error) {
    out.name = e.name;
    const auto& f = e.fields;
    char* mid = nullptr;
    char* end = nullptr;
    long w = std::strtol(f[0].c_str(), &mid, 10);
    // For "64x48" the first call stops at the 'x' and the second reads 48 after it. Without an 'x'
    // the height becomes 0 and end stays null, which the next test rejects.
    long h = *mid == 'x' ? std::strtol(mid + 1, &end, 10) : 0;
    // The order of the tests matters: end is checked for null before it is read, and mid[1] is
    // looked at only once an 'x' is known to be there. The digit test refuses "64x 48" and
    // "64x+48", which strtol alone would accept.
    if (w < 1 || h < 1 || w > 4096 || h > 4096 || !end || *end != '\0' || !std::isdigit(static_cast<unsigned char>(mid[1]))) {
        error = "size \"" + f[0] + "\" is not WxH";
        return false;
    }
    out.w = static_cast<int>(w);
    out.h = static_cast<int>(h);
    out.shape = f[1];
    if (!painters().count(out.shape)) {
        error = "unknown shape \"" + out.shape + "\"";
        return false;
    }
    if (!parseColour(f[2], out.colour)) {
        error = "colour \"" + f[2] + "\" is not #rrggbb or #rrggbbaa";
        return false;
    }
    out.label = f[3];
    // Options start after size, shape, colour and label.
    return parseOptions(f, 4, out.opt, error);
}

Canvas drawPicture(const PictureLine& pic, const Font& font) {
    Canvas cv(pic.w, pic.h);
    // The variant is 1 unless the "v" option gives another number.
    Ctx x{cv, pic, font, static_cast<float>(pic.w), static_cast<float>(pic.h), pic.colour,
          static_cast<int>(pic.opt.number("v", 1))};
    // at() throws for an unknown shape, so a PictureLine that was not made by parsePicture must
    // have a valid one.
    Place at = painters().at(pic.shape)(x);
    // "label=top|bottom|<fraction of the height>" moves the label up or down.
    std::string where = pic.opt.text("label");
    // Moves just the label's centre; the box keeps the size the painter chose. "label=0.3" in a
    // picture 200 high puts it at y = 60, and text that is not a number gives the middle.
    if (where == "top") at.cy = x.H * 0.2f;
    else if (where == "bottom") at.cy = x.H * 0.8f;
    else if (!where.empty()) at.cy = x.H * static_cast<float>(pic.opt.number("label", 0.5));
    // The text height limit comes from the box and is held between 10 and 48: a box 20 high allows
    // about 17, and one 100 high allows 48. "labelpx" replaces the result without these limits.
    float maxPx = static_cast<float>(pic.opt.number("labelpx", std::max(10.0, std::min(48.0, at.h / 1.15))));
    // light means that the picture counts as a light background and takes dark text. That includes
    // mostly transparent pictures, whatever their colour. The halo takes the opposite tone so that
    // the text stays readable where the background varies.
    bool light = pic.colour.a < 0.5f || luminance(pic.colour) > 0.55f;
    // "ink=dark" forces dark text, and another value for ink forces white.
    if (pic.opt.has("ink")) light = pic.opt.text("ink") == "dark";
    cv.label(font, pic.label, at.cx, at.cy, at.w, at.h, maxPx, light ? kInk : kWhite,
             light ? withAlpha(kWhite, 0.85f) : withAlpha(Rgba{0.1f, 0.1f, 0.12f, 1}, 0.8f));
    return cv;
}

// Canvas::bytes gives straight alpha, which is what PNG stores, so the pixels go to the writer
// unchanged, with 4 bytes a pixel and rows of width * 4 bytes.
std::vector<uint8_t> encodePng(const Canvas& canvas) {
    std::vector<uint8_t> rgba = canvas.bytes();
    std::vector<uint8_t> png;
    // The callback appends, so it works however many pieces the writer delivers. It captures
    // nothing, as the writer takes a plain function pointer, and reaches the result through the
    // context pointer.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(ctx);
            auto* bytes = static_cast<uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, canvas.width(), canvas.height(), 4, rgba.data(), canvas.width() * 4);
    return png;
}

}  // namespace assetgen
