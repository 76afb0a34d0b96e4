#include "engine/sdl/Renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/sdl/TextureCache.h"

namespace eng::sdl {

struct Renderer::Buffers {
    TriangleBatch batch;
};

namespace {

// Labels not drawn for this many frames give their texture back.
constexpr uint64_t kLabelKeepDraws = 300;
// The largest label piece where the renderer names no limit of its own.
constexpr int kDefaultMaxTexture = 4096;
// A still layer is made when its quads fill this many canvases (blending counted half again), and
// grows to hold more once more quads have stayed the same for this many frames.
constexpr float kLayerWorth = 1.25f;
constexpr int kLayerRegrowFrames = 30;
// Each time quads it grew over move again soon after, it waits twice as long, up to this.
constexpr int kLayerRegrowMostFrames = 480;
// It holds at most this many quads: what is watched for staying each frame stays cheap.
constexpr size_t kLayerMostQuads = 256;
// Indices of one GL draw call: whole quads (six each) within one of the 4095-vertex runs Mesa's
// rasteriser cuts a call into.
constexpr size_t kMostIndicesPerCall = 4092;
// What the layer leaves of each side of a tint once one has shrunk off it: output pixels, or this
// share of the output's longer side when that is more.
constexpr float kLayerTintMargin = 16;
constexpr float kLayerTintMarginShare = 0.02f;

bool glFactor(uint32_t gl, SDL_BlendFactor& out) {
    switch (gl) {
        case 0:
            out = SDL_BLENDFACTOR_ZERO;
            return true;
        case 1:
            out = SDL_BLENDFACTOR_ONE;
            return true;
        case 0x300:
            out = SDL_BLENDFACTOR_SRC_COLOR;
            return true;
        case 0x301:
            out = SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
            return true;
        case 0x302:
            out = SDL_BLENDFACTOR_SRC_ALPHA;
            return true;
        case 0x303:
            out = SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
            return true;
        case 0x304:
            out = SDL_BLENDFACTOR_DST_ALPHA;
            return true;
        case 0x305:
            out = SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
            return true;
        case 0x306:
            out = SDL_BLENDFACTOR_DST_COLOR;
            return true;
        case 0x307:
            out = SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
            return true;
        default:
            return false;
    }
}

// The standard SDL mode that does exactly what the GL pair does, if there is one.
bool exactMode(BlendFunc b, SDL_BlendMode& out) {
    constexpr uint32_t kZero = 0, kOne = 1, kSrcColor = 0x300, kSrcAlpha = 0x302, kOneMinusSrcAlpha = 0x303,
                       kDstColor = 0x306;
    if (b.src == kSrcAlpha && b.dst == kOneMinusSrcAlpha)
        out = SDL_BLENDMODE_BLEND;
    else if (b.src == kSrcAlpha && b.dst == kOne)
        out = SDL_BLENDMODE_ADD;
    else if (b.src == kOne && b.dst == kZero)
        out = SDL_BLENDMODE_NONE;
    else if ((b.src == kDstColor && b.dst == kZero) || (b.src == kZero && b.dst == kSrcColor))
        out = SDL_BLENDMODE_MOD;
    else if (b.src == kDstColor && b.dst == kOneMinusSrcAlpha)
        out = SDL_BLENDMODE_MUL;
    else
        return false;
    return true;
}

// The nearest standard mode, for renderers without custom blending (the software one).
SDL_BlendMode closestMode(BlendFunc b) {
    if (b.dst == 1) return SDL_BLENDMODE_ADD;
    if (b.src == 1 && b.dst == 0) return SDL_BLENDMODE_NONE;
    if (b.src == 0x306 || b.dst == 0x300) return SDL_BLENDMODE_MOD;
    return SDL_BLENDMODE_BLEND;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, PictureCache& pictures, const std::string& fontPath)
    : m_renderer(renderer),
      m_textures(std::make_unique<TextureCache>(renderer, pictures)),
      m_regrowWait(kLayerRegrowFrames),
      m_buffers(std::make_unique<Buffers>()) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        m_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        m_maxTexture = std::min(info.max_texture_width, info.max_texture_height);
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        log("labels: the font library did not start (%s); labels are not drawn", TTF_GetError());
        return;
    }
    m_font = TTF_OpenFont(fontPath.c_str(), 24);
    if (m_font) TTF_SetFontWrappedAlign(m_font, TTF_WRAPPED_ALIGN_CENTER);
    if (!m_font)
        log("labels: font \"%s\" not found (%s); labels are not drawn", fontPath.c_str(), TTF_GetError());
}

Renderer::~Renderer() {
    for (auto& [id, l] : m_labels) releaseLabel(l);
    if (m_target) SDL_DestroyTexture(m_target);
    if (m_cornerTexture) SDL_DestroyTexture(m_cornerTexture);
    if (m_font) TTF_CloseFont(m_font);
}

Renderer::PictureTexture* Renderer::picture(int id) {
    SDL_Texture* t = m_textures->texture(id);
    if (!t) return nullptr;
    size_t i = static_cast<size_t>(id);
    if (i >= m_pictureTextures.size()) m_pictureTextures.resize(i + 1);
    PictureTexture& p = m_pictureTextures[i];
    if (p.texture != t || p.version != m_textures->version(id)) {
        // A texture made anew (first use, or again after a release) starts with its own scale mode.
        p.texture = t;
        p.version = m_textures->version(id);
        p.nearest = false;
        p.shape = m_textures->shape(id);
        p.margin = m_textures->margin(id);
    }
    return &p;
}

void Renderer::texturesLost(bool device) {
    m_still.drop();
    m_outgoing.forget();
    m_targetHoldsOutgoing = false;
    if (!device) return;
    for (auto& [id, l] : m_labels) releaseLabel(l);
    m_labels.clear();
    if (m_target) SDL_DestroyTexture(m_target);
    m_textureBytes -= std::min(m_textureBytes, bytesOf(m_targetW, m_targetH));
    m_target = nullptr;
    m_targetW = m_targetH = 0;
    if (m_cornerTexture) SDL_DestroyTexture(m_cornerTexture);
    m_cornerTexture = nullptr;
    m_cornerMade = false;
    m_pictureTextures.clear();
    m_textures->releaseAll();
}

size_t Renderer::textureBytes() const { return m_textureBytes + m_textures->residentBytes(); }

void Renderer::setMaxTextureSize(int pixels) {
    m_maxTextureOverride = std::max(0, pixels);
    for (auto& [id, l] : m_labels) releaseLabel(l);
    m_labels.clear();
}

int Renderer::maxTextureSize() const {
    // Without a limit from the renderer (the software one), pieces stay of a size that is cheap to make.
    int limit = m_maxTexture > 0 ? m_maxTexture : kDefaultMaxTexture;
    if (m_maxTextureOverride > 0) limit = std::min(limit, m_maxTextureOverride);
    return limit;
}

SDL_Texture* Renderer::textureOf(SDL_Surface* surface) {
    // As SDL_CreateTextureFromSurface() would, in the pixel order the driver draws fastest from.
    SDL_Texture* t = nullptr;
    if (!m_software && surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        t = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, surface->w,
                              surface->h);
        if (t && storeInPixelOrder(m_renderer, t) &&
            SDL_UpdateTexture(t, nullptr, surface->pixels, surface->pitch) == 0 &&
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND) == 0)
            return t;
        if (t) SDL_DestroyTexture(t);
    }
    return SDL_CreateTextureFromSurface(m_renderer, surface);
}

void Renderer::releaseLabel(LabelTexture& l) {
    for (LabelPiece& p : l.pieces) {
        if (!p.texture) continue;
        SDL_DestroyTexture(p.texture);
        m_textureBytes -= std::min(m_textureBytes, bytesOf(p.w, p.h));
    }
    l.pieces.clear();
}

Renderer::LabelTexture* Renderer::label(const DrawText& text, int pixelSize) {
    if (!m_font || text.text.empty()) return nullptr;
    LabelTexture& l = m_labels[text.labelId];
    l.lastUsed = m_draws;
    // A label that grows or shrinks a little (a pulse) keeps its texture, scaled; only a new text or
    // a size far from the rendered one renders again.
    bool closeSize = pixelSize * 4 >= l.pixelSize * 3 && pixelSize * 3 <= l.pixelSize * 4;
    if (l.pixelSize > 0 && l.version == text.version && closeSize) return l.pieces.empty() ? nullptr : &l;
    releaseLabel(l);
    l.version = text.version;
    l.pixelSize = pixelSize;
    l.shownBytes = SIZE_MAX;
    l.failureLogged = false;
    ++m_labelRenders;
    layOut(l, text.text);
    // An empty layout is kept, so the same text is not tried every frame.
    return l.pieces.empty() ? nullptr : &l;
}

void Renderer::layOut(LabelTexture& l, std::string_view text) {
    TTF_SetFontSize(m_font, l.pixelSize);
    const int lineSkip = TTF_FontLineSkip(m_font), fontHeight = TTF_FontHeight(m_font);
    const int maxWidth = maxTextureSize();
    std::string part;
    int lines = 0;
    l.width = 0;
    // Lines break only where the text does, each centred under the widest. A line wider than the
    // largest texture is cut between characters into pieces that are.
    for (size_t begin = 0; begin <= text.size(); ++lines) {
        size_t end = std::min(text.find('\n', begin), text.size());
        const size_t firstPiece = l.pieces.size();
        int x = 0;
        for (size_t at = begin; at < end;) {
            // A piece holds at most maxWidth characters: no glyph is narrower than a pixel.
            size_t window = std::min(end - at, static_cast<size_t>(maxWidth) * 4);
            part.assign(text.substr(at, window));
            int extent = 0, count = 0;
            if (TTF_MeasureUTF8(m_font, part.c_str(), maxWidth, &extent, &count) != 0) break;
            size_t bytes = 0;
            for (int k = 0; k < std::max(count, 1) && bytes < part.size(); ++k) {
                ++bytes;
                while (bytes < part.size() && (static_cast<unsigned char>(part[bytes]) & 0xC0) == 0x80) ++bytes;
            }
            part.resize(bytes);
            int w = 0, h = 0;
            if (TTF_SizeUTF8(m_font, part.c_str(), &w, &h) != 0) break;
            l.pieces.push_back({at, at + bytes, x, lines * lineSkip, std::min(w, maxWidth), fontHeight});
            x += w;
            at += bytes;
        }
        // From the centre for now; the widest line's half is added once it is known.
        for (size_t i = firstPiece; i < l.pieces.size(); ++i) l.pieces[i].x -= x / 2;
        l.width = std::max(l.width, x);
        begin = end + 1;
    }
    l.height = lines > 0 ? (lines - 1) * lineSkip + fontHeight : 0;
    for (LabelPiece& p : l.pieces) p.x += l.width / 2;
}

SDL_Texture* Renderer::pieceTexture(LabelTexture& l, LabelPiece& piece, std::string_view text) {
    if (piece.tried) return piece.texture;
    piece.tried = true;
    TTF_SetFontSize(m_font, l.pixelSize);
    std::string part(text.substr(piece.begin, piece.end - piece.begin));
    // White text, tinted by the quad's colour when drawn.
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = TTF_RenderUTF8_Blended(m_font, part.c_str(), white);
    if (surface) {
        piece.texture = textureOf(surface);
        piece.w = surface->w;
        piece.h = surface->h;
        if (piece.texture) m_textureBytes += bytesOf(piece.w, piece.h);
        SDL_FreeSurface(surface);
    }
    if (!piece.texture && !l.failureLogged) {
        l.failureLogged = true;
        log("labels: text of %zu bytes could not be drawn (%s)", text.size(), SDL_GetError());
    }
    return piece.texture;
}

void Renderer::drawLabel(const DrawQuad& q, const DrawText& t) {
    Size content = q.node->getContentSize();
    if (content.width <= 0 || content.height <= 0 || t.fontSize <= 0) return;
    // The label's box is an estimate; the real text is placed so that the anchor points of the two
    // boxes meet, at the pixel size the box has on the output.
    Vec2 ux = (q.corners[1] - q.corners[0]) * (1.0f / content.width);
    Vec2 uy = (q.corners[3] - q.corners[0]) * (1.0f / content.height);
    Vec2 ox{m_map.ax * ux.x, m_map.ay * ux.y}, oy{m_map.ax * uy.x, m_map.ay * uy.y};
    float pixelsPerUnit = std::sqrt(std::fabs(ox.x * oy.y - ox.y * oy.x));
    if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 0) return;
    int px = std::clamp(static_cast<int>(std::lround(t.fontSize * pixelsPerUnit)), 1, 512);
    LabelTexture* l = label(t, px);
    if (!l) return;
    const float k = static_cast<float>(l->pixelSize) / t.fontSize;  // texture pixels per unit
    const float tw = static_cast<float>(l->width) / k, th = static_cast<float>(l->height) / k;
    const Vec2 anchor = q.node->getAnchorPoint();
    const float left = anchor.x * (content.width - tw), top = anchor.y * (content.height - th) + th;
    auto at = [&](float lx, float ly) { return m_map.apply(q.corners[0] + ux * lx + uy * ly); };
    const size_t shown = std::min(t.shownBytes, t.text.size());
    auto mode = static_cast<SDL_BlendMode>(blendMode(q.blend));
    TriangleBatch& out = m_buffers->batch;
    for (LabelPiece& piece : l->pieces) {
        if (piece.begin >= shown) break;  // pieces run in the text's order
        int w = piece.w;
        if (piece.end > shown) {
            // The piece that holds the end of the shown text shows up to there; measured once per length.
            if (l->shownBytes != shown) {
                std::string part(t.text.substr(piece.begin, shown - piece.begin));
                TTF_SetFontSize(m_font, l->pixelSize);
                int h = 0;
                if (TTF_SizeUTF8(m_font, part.c_str(), &l->shownWidth, &h) != 0) l->shownWidth = 0;
                l->shownBytes = shown;
            }
            w = std::min(l->shownWidth, piece.w);
            if (w <= 0) break;
        }
        auto place = [&](int width) {
            const float x0 = left + static_cast<float>(piece.x) / k, x1 = x0 + static_cast<float>(width) / k;
            const float y1 = top - static_cast<float>(piece.y) / k, y0 = y1 - static_cast<float>(piece.h) / k;
            const float u1 = piece.w > 0 ? static_cast<float>(width) / static_cast<float>(piece.w) : 1;
            Vertex v[4] = {{at(x0, y0), q.color, {0, 1}},
                           {at(x1, y0), q.color, {u1, 1}},
                           {at(x1, y1), q.color, {u1, 0}},
                           {at(x0, y1), q.color, {0, 0}}};
            out.begin(m_clip, m_software);
            return out.addQuad(v);
        };
        if (!place(w)) continue;  // off the canvas: not even rendered
        const int measured = piece.w;
        SDL_Texture* texture = pieceTexture(*l, piece, t.text);
        if (!texture) continue;
        // The rendered text can be a pixel wider than measured; it is drawn 1:1.
        if (piece.w != measured) {
            if (w == measured) w = piece.w;
            if (!place(w)) continue;
        }
        SDL_SetTextureBlendMode(texture, mode);
        submit(texture);
        ++m_quadsDrawn;
    }
}

int Renderer::blendMode(BlendFunc blend) {
    auto key = std::make_pair(blend.src, blend.dst);
    if (auto it = m_blendModes.find(key); it != m_blendModes.end()) return it->second;
    SDL_BlendMode mode;
    if (!exactMode(blend, mode)) {
        SDL_BlendFactor src, dst;
        mode = closestMode(blend);
        if (glFactor(blend.src, src) && glFactor(blend.dst, dst)) {
            // GL applies the same pair to alpha.
            SDL_BlendMode custom = SDL_ComposeCustomBlendMode(src, dst, SDL_BLENDOPERATION_ADD, src, dst,
                                                              SDL_BLENDOPERATION_ADD);
            if (SDL_SetRenderDrawBlendMode(m_renderer, custom) == 0) mode = custom;
        }
    }
    m_blendModes.emplace(key, static_cast<int>(mode));
    return static_cast<int>(mode);
}

void Renderer::setClip(const Rect& within) {
    const float x0 = std::max(std::floor(m_clip.minX()), within.minX());
    const float y0 = std::max(std::floor(m_clip.minY()), within.minY());
    const float x1 = std::min(std::floor(m_clip.minX()) + std::ceil(m_clip.size.width), within.maxX());
    const float y1 = std::min(std::floor(m_clip.minY()) + std::ceil(m_clip.size.height), within.maxY());
    const SDL_Rect r{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::max(0.0f, x1 - x0)),
                     static_cast<int>(std::max(0.0f, y1 - y0))};
    SDL_RenderSetClipRect(m_renderer, &r);
}

void Renderer::setClip() {
    SDL_Rect r{static_cast<int>(std::floor(m_clip.origin.x)), static_cast<int>(std::floor(m_clip.origin.y)),
               static_cast<int>(std::ceil(m_clip.size.width)),
               static_cast<int>(std::ceil(m_clip.size.height))};
    SDL_RenderSetClipRect(m_renderer, &r);
}

void Renderer::submit(SDL_Texture* texture) {
    const TriangleBatch& batch = m_buffers->batch;
    if (batch.empty()) return;
    const std::vector<Vertex>& v = batch.vertices();
    static_assert(sizeof(Color4B) == sizeof(SDL_Color));
    // Mesa's rasteriser cuts a draw call into runs of 4095 vertices, which would pair the triangles
    // of the quads after the first run across two quads (see TriangleBatch::addQuad()): GL gets
    // the batch in calls of whole pairs within a run. SDL joins calls of one texture into one
    // unless each is flushed.
    const std::vector<int>& indices = batch.indices();
    const size_t most = m_software ? indices.size() : kMostIndicesPerCall;
    for (size_t first = 0; first < indices.size(); first += most) {
        const size_t n = std::min(most, indices.size() - first);
        const int failed = SDL_RenderGeometryRaw(
            m_renderer, texture, &v[0].pos.x, sizeof(Vertex), reinterpret_cast<const SDL_Color*>(&v[0].color),
            sizeof(Vertex), &v[0].uv.x, sizeof(Vertex), static_cast<int>(v.size()), indices.data() + first,
            static_cast<int>(n), sizeof(int));
        if (failed) {
            // SDL refuses a whole call for one bad vertex and draws none of it: said once, not counted.
            if (!m_submitFailureLogged)
                log("drawing: SDL refused a draw call (%s); its quads are not drawn", SDL_GetError());
            m_submitFailureLogged = true;
            return;
        }
        if (!m_software) SDL_RenderFlush(m_renderer);
    }
    ++m_drawCalls;
}

void Renderer::preparePass(const DrawList& list, const std::vector<Batch>& batches, bool under) {
    // The software renderer draws a rectangle of a picture as a copy of whole picture pixels, so a
    // part of a picture (a trimmed one, a piece around what hides it) could come out a pixel off.
    Shortcuts shortcuts = m_shortcuts;
    if (m_software) shortcuts.trim = false;
    // Indexed by position within the pass.
    m_prepared.clear();
    m_preparedOk.clear();
    m_covers.clear();
    for (size_t k = 0; under && k < m_under.size(); ++k) {
        // The copy is opaque and on whole pixels: what later opaque quads hide of it is left out.
        m_prepared.push_back(m_under[k].quad);
        m_preparedOk.push_back(true);
        m_covers.push_back(m_shortcuts.hidden && m_under[k].copy ? coveredPixels(m_under[k].quad, nullptr) : Cover{});
    }
    for (const Batch& b : batches) {
        const DrawQuad& head = list.quads[b.first];
        const PictureTexture* pic = head.picture >= 0 && head.text < 0 ? picture(head.picture) : nullptr;
        const bool drawable = head.text < 0 && (head.picture < 0 || pic);
        const bool margined = pic && pic->margin.any();
        // A blend that leaves the output as it is where the picture is clear (its margin is).
        const bool turnable = margined && shortcuts.upright && head.blend.src == 0x302 &&
                              (head.blend.dst == 0x303 || head.blend.dst == 1);
        for (size_t i = b.first; i < b.first + b.count; ++i) {
            m_prepared.emplace_back();
            bool ok = drawable && prepareQuad(list.quads[i], m_map, pic ? &pic->shape : nullptr,
                                              m_prepared.back(), shortcuts);
            m_preparedOk.push_back(ok);
            // What it paints over completely hides what came before.
            Cover cover;
            const bool plainBlend = head.blend == BlendFunc::alpha() || head.blend == BlendFunc{1, 0x303};
            if (m_shortcuts.hidden && ok && !m_prepared.back().blend)
                cover = coveredPixels(m_prepared.back(), nullptr);
            else if (m_shortcuts.hidden && ok && pic && plainBlend)
                cover = coveredPixels(m_prepared.back(), &pic->shape);
            // Only what is drawn hides anything: the canvas is clipped.
            for (size_t r = 0; r < cover.count; ++r) {
                Rect& c = cover.rects[r];
                float x0 = std::max(c.minX(), std::ceil(m_clip.minX())), x1 = std::min(c.maxX(), std::floor(m_clip.maxX()));
                float y0 = std::max(c.minY(), std::ceil(m_clip.minY())), y1 = std::min(c.maxY(), std::floor(m_clip.maxY()));
                c = x1 > x0 && y1 > y0 ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
            }
            m_covers.push_back(cover);
            if (ok && margined) {
                // Its covers were found in the picture's coordinates; it is drawn in the texture's.
                PreparedQuad& q = m_prepared.back();
                toTexture(q, pic->shape, pic->margin);
                // Blended: an opaque picture drawn without would paint its margin.
                q.turnable = turnable && q.blend;
            }
        }
    }
    // What a later pass paints over completely, as covers of quads that draw nothing.
    for (size_t r = 0; r < m_laterCovers.size(); r += PictureShape::kMaxInner) {
        Cover later;
        for (size_t i = r; i < m_laterCovers.size() && later.count < PictureShape::kMaxInner; ++i)
            later.rects[later.count++] = m_laterCovers[i];
        m_prepared.emplace_back();
        m_preparedOk.push_back(false);
        m_covers.push_back(later);
    }
    m_occlusion.plan(m_prepared, m_covers, !m_software);
}

bool Renderer::addPrepared(TriangleBatch& out, size_t k) {
    const Occlusion::Fate fate = m_occlusion.fate(k);
    if (fate == Occlusion::Fate::Hidden) return false;
    if (fate == Occlusion::Fate::Whole && m_prepared[k].turnable) {
        PreparedQuad q = m_prepared[k];
        uprightAround(q);
        return out.addQuad(q.v);
    }
    if (fate == Occlusion::Fate::Whole) return out.addQuad(m_prepared[k].v);
    bool drawn = false;
    for (size_t p = 0; p < m_occlusion.pieceCount(k); ++p) {
        PreparedQuad piece = cropQuad(m_prepared[k], m_occlusion.pieces(k)[p]);
        drawn = out.addQuad(piece.v) || drawn;
    }
    return drawn;
}

void Renderer::drawBatches(const DrawList& list, const std::vector<Batch>& batches, bool under) {
    preparePass(list, batches, under);
    TriangleBatch& out = m_buffers->batch;
    size_t at = 0;  // position within the pass
    for (size_t k = 0; under && k < m_under.size(); ++k, ++at) {
        const Under& u = m_under[k];
        if (u.copy && m_software) {
            // The software renderer's triangles take a target texture's rows a pixel off; its
            // copies of rectangles take them exactly.
            SDL_SetTextureBlendMode(m_target, SDL_BLENDMODE_NONE);
            auto copy = [&](const Rect& r) {
                const SDL_Rect px{int(r.minX()), int(r.minY()), int(r.size.width), int(r.size.height)};
                SDL_RenderCopy(m_renderer, m_target, &px, &px);
                ++m_drawCalls;
            };
            Rect whole;
            uprightRect(u.quad, whole);
            if (m_occlusion.fate(k) == Occlusion::Fate::Whole) copy(whole);
            for (size_t p = 0; m_occlusion.fate(k) == Occlusion::Fate::Pieces && p < m_occlusion.pieceCount(k); ++p)
                copy(m_occlusion.pieces(k)[p]);
            continue;
        }
        // The pieces of one tint go together.
        if (k == 0 || m_under[k - 1].copy != u.copy || m_under[k - 1].blendMode != u.blendMode)
            out.begin(m_clip, m_software, u.copy);
        addPrepared(out, k);
        if (k + 1 < m_under.size() && !m_under[k + 1].copy && m_under[k + 1].blendMode == u.blendMode && !u.copy)
            continue;
        if (u.copy) {
            SDL_SetTextureBlendMode(m_target, SDL_BLENDMODE_NONE);
        } else {
            SDL_SetRenderDrawBlendMode(m_renderer, static_cast<SDL_BlendMode>(u.blendMode));
        }
        submit(u.copy ? m_target : nullptr);
    }
    for (const Batch& b : batches) {
        const DrawQuad& head = list.quads[b.first];
        const size_t first = at;
        at += b.count;
        if (head.text >= 0) {
            // Each label is its own texture or textures.
            for (size_t i = b.first; i < b.first + b.count; ++i) {
                const DrawQuad& q = list.quads[i];
                if (static_cast<size_t>(q.text) < list.texts.size() && q.node)
                    drawLabel(q, list.texts[static_cast<size_t>(q.text)]);
            }
            continue;
        }
        PictureTexture* pic = head.picture >= 0 ? picture(head.picture) : nullptr;
        if (head.picture >= 0 && !pic) continue;
        SDL_Texture* texture = pic ? pic->texture : nullptr;
        const auto mode = static_cast<SDL_BlendMode>(blendMode(head.blend));
        // Quads of one batch still differ in whether they blend and how they sample: each run of
        // equal ones is one call.
        bool runBlend = true, runNearest = false;
        auto flush = [&] {
            if (out.empty()) return;
            if (texture) {
                SDL_SetTextureBlendMode(texture, runBlend ? mode : SDL_BLENDMODE_NONE);
                if (pic && pic->nearest != runNearest) {
                    // The scale mode is the texture's, not the draw call's: draws already queued
                    // with this texture must go out with the mode they were made for.
                    SDL_RenderFlush(m_renderer);
                    SDL_SetTextureScaleMode(texture, runNearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
                    pic->nearest = runNearest;
                }
            } else {
                SDL_SetRenderDrawBlendMode(m_renderer, runBlend ? mode : SDL_BLENDMODE_NONE);
            }
            submit(texture);
        };
        out.begin(m_clip, m_software, pic != nullptr);
        for (size_t k = first; k < first + b.count; ++k) {
            if (!m_preparedOk[k]) continue;
            const Occlusion::Fate fate = m_occlusion.fate(k);
            if (fate == Occlusion::Fate::Hidden) continue;
            const PreparedQuad& pq = m_prepared[k];
            if (pq.blend != runBlend || pq.nearest != runNearest) {
                flush();
                out.begin(m_clip, m_software, pic != nullptr);
                runBlend = pq.blend;
                runNearest = pq.nearest;
            }
            Rect box;
            if (!texture && m_software && uprightRect(pq, box)) {
                // The software renderer draws a colour quad's two triangles through a surface of
                // its own each time; a rectangle fill needs none. Filled whole even when later quads
                // hide some of it, so its pixels come out the same whatever lies above.
                flush();
                out.begin(m_clip, m_software, false);
                const Color4B c = pq.v[0].color;
                SDL_SetRenderDrawBlendMode(m_renderer, runBlend ? mode : SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
                const SDL_FRect r{box.minX(), box.minY(), box.size.width, box.size.height};
                SDL_RenderFillRectF(m_renderer, &r);
                ++m_drawCalls;
                ++m_quadsDrawn;
                continue;
            }
            if (addPrepared(out, k)) ++m_quadsDrawn;
        }
        flush();
    }
}

void Renderer::drawRadial(const DrawList& list, const Pass& pass) {
    if (!SDL_RenderTargetSupported(m_renderer)) {
        if (!m_targetsLogged)
            log("radial wipe: this renderer has no target textures; drawn without the wipe");
        m_targetsLogged = true;
        drawBatches(list, pass.batches);
        return;
    }
    if (!makeTarget()) {
        if (!m_targetsLogged) log("radial wipe: no target texture (%s); drawn without the wipe", SDL_GetError());
        m_targetsLogged = true;
        drawBatches(list, pass.batches);
        return;
    }
    unsweptFan(Rect(0, 0, m_design.width, m_design.height), pass.center, pass.progress, m_fan);
    if (m_fan.size() < 3) return;
    // Only what the fan shows of the scene is drawn. Where its blends are those for which drawing
    // over a scene and drawing on nothing then over the scene agree, it is drawn straight over the
    // new one, which gives the pixels the target would: whole in the quarters around the centre
    // that the sweep has not reached, and cut along the sweep's line in the quarter it is in (that
    // quarter goes through the target only when the line is too short to cut along). Otherwise
    // the target takes the box around the fan: so always on the software renderer, whose copies of
    // the target through triangles fall a pixel off where drawing straight would not.
    Rect box(0, 0, static_cast<float>(m_outputW), static_cast<float>(m_outputH));
    if (wipesStraight(list, pass)) {
        // The old scene as a list of its own: the quads it drew before the change began, so the
        // still layer it had then stands through the wipe (none is made for a scene on its way out).
        const size_t from = pass.batches.front().first;
        const size_t to = pass.batches.back().first + pass.batches.back().count;
        m_wipeList.quads.assign(list.quads.begin() + static_cast<std::ptrdiff_t>(from),
                                list.quads.begin() + static_cast<std::ptrdiff_t>(to));
        m_wipeList.texts = list.texts;
        m_wipeList.groups.clear();
        planPasses(m_wipeList, m_wipePasses);
        const size_t held = stillLayer(m_wipeList, to - from, false, false);
        m_stillUsed = held;
        if (held > 0) {
            prepareUnder(m_wipeList);
            batchesFrom(m_wipePasses[0].batches, held, to - from, m_layerBatches);
        }
        auto drawOld = [&] {
            if (held > 0)
                drawBatches(m_wipeList, m_layerBatches, true);
            else
                drawBatches(m_wipeList, m_wipePasses[0].batches);
        };
        const WipeQuarters wq = wipeQuarters(pass);
        const Rect* quarters = wq.quarters;
        const int sweeping = wq.sweeping;
        const float x = wq.x, y = wq.y, w = static_cast<float>(m_outputW), h = static_cast<float>(m_outputH);
        Rect whole[2];
        size_t wholes = 0;
        if (sweeping == 0) {
            whole[wholes++] = Rect(0, y, w, h - y);  // the bottom half
            whole[wholes++] = quarters[3];
        } else if (sweeping == 1) {
            whole[wholes++] = Rect(0, 0, x, h);  // the left half
        } else if (sweeping == 2) {
            whole[wholes++] = quarters[3];
        }
        for (size_t i = 0; i < wholes; ++i) {
            if (whole[i].size.width <= 0 || whole[i].size.height <= 0) continue;
            setClip(whole[i]);
            drawOld();
        }
        setClip();
        box = quarters[sweeping];
        if (box.size.width <= 0 || box.size.height <= 0) return;
        // In the quarter the sweep is in, what it has not reached is the side of the sweep's line
        // towards the quarter's far edge: there too the old scene is drawn straight, cut along the
        // line, which leaves the target to its still layer.
        if (wq.cuts) {
            const Vec2 ahead[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};  // where each quarter ends
            TriangleBatch& out = m_buffers->batch;
            out.keepSide(wq.centre, wq.sweep, wq.centre + wq.along + ahead[sweeping]);
            setClip(box);
            drawOld();
            out.keepAll();
            setClip();
            return;
        }
    } else if (m_shortcuts.wipe) {
        Vec2 p = m_map.apply(m_fan[0]);
        float x0 = p.x, x1 = p.x, y0 = p.y, y1 = p.y;
        for (const Vec2& f : m_fan) {
            p = m_map.apply(f);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        box = Rect(std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0), std::ceil(y1) - std::floor(y0));
    }
    const size_t first = pass.batches.empty() ? 0 : pass.batches.front().first;
    const size_t end = pass.batches.empty() ? 0 : pass.batches.back().first + pass.batches.back().count;
    const uint64_t versions = pictureVersions(list, end) - pictureVersions(list, first);
    // The scene as the target holds it, while it draws the same and the sweep shows no more of it.
    const bool same = m_outgoing.compare(list, first, end - first);
    const bool held = same && m_shortcuts.wipe && m_targetHoldsOutgoing && m_outgoingVersions == versions &&
                      m_outgoingShortcuts == m_shortcuts && m_outgoingMaxTexture == maxTextureSize() && m_outgoingMap == m_map &&
                      inside(box, m_outgoingBox);
    if (!held) {
        // What the target held for the still layer is drawn over.
        m_still.drop();
        SDL_SetRenderTarget(m_renderer, m_target);
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
        SDL_RenderClear(m_renderer);
        setClip(box);
        drawBatches(list, pass.batches);
        SDL_SetRenderTarget(m_renderer, nullptr);
        setClip();
        m_targetHoldsOutgoing = true;
        m_outgoingBox = box;
        m_outgoingVersions = versions;
        m_outgoingShortcuts = m_shortcuts;
        m_outgoingMaxTexture = maxTextureSize();
        m_outgoingMap = m_map;
    }
    // The target shows through the fan 1:1, within the box.
    setClip(box);
    TriangleBatch& out = m_buffers->batch;
    out.begin(m_clip, m_software);
    auto vertex = [&](Vec2 p) {
        Vec2 o = m_map.apply(p);
        return Vertex{o, {255, 255, 255, 255},
                      {o.x / static_cast<float>(m_outputW), o.y / static_cast<float>(m_outputH)}};
    };
    const Vertex centre = vertex(m_fan[0]);
    for (size_t i = 1; i + 1 < m_fan.size(); ++i) out.addTriangle(centre, vertex(m_fan[i]), vertex(m_fan[i + 1]));
    SDL_SetTextureBlendMode(m_target, static_cast<SDL_BlendMode>(m_premultiplied));
    submit(m_target);
    setClip();
}

Renderer::WipeQuarters Renderer::wipeQuarters(const Pass& pass) const {
    WipeQuarters q;
    const Vec2 c = m_map.apply(
        {std::clamp(pass.center.x, 0.0f, m_design.width), std::clamp(pass.center.y, 0.0f, m_design.height)});
    // The pixel rows and columns whose centres lie past the centre's lines.
    q.x = std::ceil(c.x - 0.5f);
    q.y = std::ceil(c.y - 0.5f);
    const float w = static_cast<float>(m_outputW), h = static_cast<float>(m_outputH);
    q.quarters[0] = Rect(q.x, 0, w - q.x, q.y);
    q.quarters[1] = Rect(q.x, q.y, w - q.x, h - q.y);
    q.quarters[2] = Rect(0, q.y, q.x, h - q.y);
    q.quarters[3] = Rect(0, 0, q.x, q.y);
    q.sweeping = std::clamp(static_cast<int>(std::floor(pass.progress * 4)), 0, 3);
    if (m_fan.size() >= 2) {
        q.centre = m_map.apply(m_fan[0]);
        q.sweep = m_map.apply(m_fan[1]);
        const float length = (q.sweep - q.centre).length();
        q.cuts = length > 0.5f && std::isfinite(length);
        if (q.cuts) q.along = (q.sweep - q.centre) * (1 / length);
    }
    return q;
}

void Renderer::drawSwept(const DrawList& list, const std::vector<Batch>& batches, const Pass& wipe) {
    unsweptFan(Rect(0, 0, m_design.width, m_design.height), wipe.center, wipe.progress, m_fan);
    if (m_fan.size() < 3) {
        drawBatches(list, batches);
        return;
    }
    const WipeQuarters q = wipeQuarters(wipe);
    const float w = static_cast<float>(m_outputW), h = static_cast<float>(m_outputH);
    // The quarters the sweep has passed, whole: the same pixel rows and columns the old scene's
    // quarters leave.
    Rect whole[2];
    size_t wholes = 0;
    if (q.sweeping == 1) {
        whole[wholes++] = q.quarters[0];
    } else if (q.sweeping >= 2) {
        whole[wholes++] = Rect(q.x, 0, w - q.x, h);  // the right half
        if (q.sweeping == 3) whole[wholes++] = q.quarters[2];
    }
    for (size_t i = 0; i < wholes; ++i) {
        if (whole[i].size.width <= 0 || whole[i].size.height <= 0) continue;
        setClip(whole[i]);
        drawBatches(list, batches);
    }
    // The quarter being swept, up to the sweep's line and a little past it, under the old scene's
    // cut there: no pixel along the line falls between the two.
    const Rect& box = q.quarters[q.sweeping];
    if (box.size.width > 0 && box.size.height > 0) {
        setClip(box);
        if (q.cuts) {
            // Clockwise on the output (y down), the way the sweep goes: into what it has not reached.
            const Vec2 ahead(-q.along.y, q.along.x);
            const float past = 2;  // pixels
            const Vec2 a = q.centre + ahead * past, b = q.sweep + ahead * past;
            TriangleBatch& out = m_buffers->batch;
            out.keepSide(a, b, a - ahead);
            drawBatches(list, batches);
            out.keepAll();
        } else {
            drawBatches(list, batches);
        }
    }
    setClip();
}

bool Renderer::wipesStraight(const DrawList& list, const Pass& pass) const {
    if (!m_shortcuts.wipe || m_software) return false;
    for (const Batch& batch : pass.batches) {
        const BlendFunc b = list.quads[batch.first].blend;
        if (!(b == BlendFunc::alpha() || b == BlendFunc::additive() || b == BlendFunc{1, 0x303}))
            return false;
    }
    return true;
}

void Renderer::coveredByWipe(const DrawList& list, const Pass& pass) {
    m_laterCovers.clear();
    m_wipeHidesUnswept = false;
    if (!m_shortcuts.hidden || !m_shortcuts.wipe || !SDL_RenderTargetSupported(m_renderer)) return;
    Rect quarters[4];
    const size_t n =
        unsweptQuarters(Rect(0, 0, m_design.width, m_design.height), pass.center, pass.progress, quarters);
    // The target is cleared to nothing and the wipe copies it as it is: a pixel its quads paint
    // over completely is opaque there, as long as every blend of the scene keeps what is opaque so.
    for (const Batch& b : pass.batches) {
        SDL_BlendMode mode;
        if (!exactMode(list.quads[b.first].blend, mode)) return;
    }
    preparePass(list, pass.batches, false);
    // Drawn straight, an old scene that paints over the whole canvas hides all of the new one the
    // sweep has not reached.
    if (wipesStraight(list, pass)) {
        const float x0 = std::floor(m_clip.minX()), y0 = std::floor(m_clip.minY());
        const float x1 = x0 + std::ceil(m_clip.size.width), y1 = y0 + std::ceil(m_clip.size.height);
        for (const Cover& c : m_covers)
            for (size_t r = 0; r < c.count && !m_wipeHidesUnswept; ++r) {
                const Rect& k = c.rects[r];
                m_wipeHidesUnswept = k.minX() <= x0 && k.minY() <= y0 && k.maxX() >= x1 && k.maxY() >= y1;
            }
    }
    if (n == 0) return;
    for (size_t q = 0; q < n; ++q) {
        // In output pixels, a pixel in from the sweep's lines, where the fan's own edges fall.
        const Vec2 a = m_map.apply(quarters[q].origin);
        const Vec2 b = m_map.apply({quarters[q].maxX(), quarters[q].maxY()});
        const float x0 = std::ceil(std::min(a.x, b.x)) + 1, x1 = std::floor(std::max(a.x, b.x)) - 1;
        const float y0 = std::ceil(std::min(a.y, b.y)) + 1, y1 = std::floor(std::max(a.y, b.y)) - 1;
        if (x1 <= x0 || y1 <= y0) continue;
        for (const Cover& c : m_covers)
            for (size_t r = 0; r < c.count; ++r) {
                const Rect& k = c.rects[r];
                const float kx0 = std::max(k.minX(), x0), kx1 = std::min(k.maxX(), x1);
                const float ky0 = std::max(k.minY(), y0), ky1 = std::min(k.maxY(), y1);
                if (kx1 > kx0 && ky1 > ky0) m_laterCovers.push_back(Rect(kx0, ky0, kx1 - kx0, ky1 - ky0));
            }
    }
}

bool Renderer::makeTarget() {
    if (m_target && m_targetW == m_outputW && m_targetH == m_outputH) return true;
    if (m_target) {
        SDL_DestroyTexture(m_target);
        m_textureBytes -= std::min(m_textureBytes, bytesOf(m_targetW, m_targetH));
    }
    m_still.drop();
    m_targetHoldsOutgoing = false;
    m_target = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, m_outputW, m_outputH);
    storeInPixelOrder(m_renderer, m_target);
    m_targetW = m_outputW;
    m_targetH = m_outputH;
    if (!m_target) return false;
    m_textureBytes += bytesOf(m_outputW, m_outputH);
    // Both copy it 1:1 onto whole pixels.
    SDL_SetTextureScaleMode(m_target, SDL_ScaleModeNearest);
    // What the wipe draws into it is already multiplied by alpha; blended as such where the renderer can.
    SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    m_premultiplied = SDL_SetTextureBlendMode(m_target, premultiplied) == 0 ? premultiplied : SDL_BLENDMODE_BLEND;
    return true;
}

void Renderer::batchesFrom(const std::vector<Batch>& from, size_t first, size_t end, std::vector<Batch>& out) {
    out.clear();
    for (const Batch& b : from) {
        const size_t lo = std::max(b.first, first), hi = std::min(b.first + b.count, end);
        if (lo < hi) out.push_back({lo, hi - lo});
    }
}

uint64_t Renderer::pictureVersions(const DrawList& list, size_t quads) const {
    uint64_t sum = 0;
    for (size_t i = 0; i < quads; ++i)
        if (list.quads[i].picture >= 0 && list.quads[i].text < 0) sum += m_textures->version(list.quads[i].picture);
    return sum;
}

size_t Renderer::stillLayer(const DrawList& list, size_t plainQuads, bool targetTaken, bool mayMake) {
    // The software renderer fills a rectangle by rules of its own, which pieces of a tint would
    // not meet exactly: there tints are held only while they stay exactly.
    const size_t steady = m_still.watch(list, std::min(plainQuads, kLayerMostQuads), m_map, !m_software);
    const bool usable =
        m_shortcuts.still && !targetTaken && plainQuads > 0 && SDL_RenderTargetSupported(m_renderer);
    // The layer stands while its quads, their pictures and the way to the output stay as they were.
    if (m_still.quads() > 0) {
        const bool shows = m_still.stands(list, m_map);
        const bool stands = usable && m_stillOutputW == m_outputW && m_stillOutputH == m_outputH &&
                            m_stillShortcuts == m_shortcuts && m_stillMaxTexture == maxTextureSize() &&
                            shows && m_stillVersions == pictureVersions(list, m_still.quads());
        if (!stands) {
            if (steady == 0 || !usable) {
                // A new screen, or none to hold: what moved on the last one says nothing of it.
                m_regrowWait = kLayerRegrowFrames;
            } else if (!shows && steady >= m_still.quads()) {
                // The same quads, but a held tint shrank off the part the layer holds of it (a
                // figure breathing in and out): from now on the layer holds less of a tint, so that
                // it stands through such a pulse rather than being made again every few frames.
                m_still.setTintMargin(std::max(
                    kLayerTintMargin, kLayerTintMarginShare * float(std::max(m_outputW, m_outputH))));
            } else if (m_stillGrewAt > 0 &&
                       m_draws - m_stillGrewAt < 4 * static_cast<uint64_t>(m_regrowWait)) {
                // What the layer last took moves again soon after it stayed still for a while (a
                // pulse, a sway): growing over it each time costs more than it saves, so it waits
                // longer for it to stay.
                m_regrowWait = std::min(2 * m_regrowWait, kLayerRegrowMostFrames);
            }
            m_still.drop();
        }
    }
    if (!usable) return 0;
    bool build = false, grow = false;
    if (m_still.quads() == 0) {
        build = mayMake && steady > 0;
    } else if (steady > m_still.quads()) {
        // More has come to stay: worth holding it too once it has stayed a while.
        grow = ++m_stillLonger >= m_regrowWait && mayMake;
    } else {
        m_stillLonger = 0;
    }
    if ((build || grow) && stillWeight(list, steady) >= kLayerWorth) {
        m_stillLonger = 0;
        if (grow ? growStillLayer(list, steady) : buildStillLayer(list, steady)) {
            m_stillGrewAt = grow ? m_draws : 0;
        } else if (build) {
            m_still.drop();
        }
    }
    // Its pictures count as drawn, so the texture cache keeps them.
    for (size_t i = 0; i < m_still.quads(); ++i)
        if (list.quads[i].picture >= 0 && list.quads[i].text < 0) m_textures->texture(list.quads[i].picture);
    return m_still.quads();
}

float Renderer::stillWeight(const DrawList& list, size_t quads) const {
    // Drawing the layer costs one canvas copied.
    const float canvas = m_clip.size.width * m_clip.size.height;
    if (!(canvas > 0)) return 0;
    const float scale = std::fabs(m_map.ax * m_map.ay);
    double sum = 0;
    for (size_t i = 0; i < quads; ++i) {
        const DrawQuad& q = list.quads[i];
        const Vec2* c = q.corners;
        const double area =
            std::fabs(double(c[1].x - c[0].x) * (c[3].y - c[0].y) - double(c[1].y - c[0].y) * (c[3].x - c[0].x));
        const bool opaque = q.text < 0 && (q.picture < 0 || m_textures->opaque(q.picture)) && q.color.a == 255;
        sum += std::min(double(canvas), area * scale) * (opaque ? 1.0 : 1.5);
    }
    return static_cast<float>(sum / canvas);
}

bool Renderer::buildStillLayer(const DrawList& list, size_t quads) {
    // Made first: a new target lets go of the layer.
    if (!makeTarget()) return false;
    m_still.hold(quads, m_map);
    if (m_still.quads() == 0) return false;
    drawIntoStillLayer(list, 0, m_still.quads());
    ++m_stillMade;
    return true;
}

bool Renderer::growStillLayer(const DrawList& list, size_t quads) {
    const size_t from = m_still.quads();
    // What the layer holds is already drawn: the quads it takes are drawn over it, as they would
    // be drawn over those quads when it is made whole, which gives the same pixels.
    if (!m_still.grow(quads, m_map)) return false;
    drawIntoStillLayer(list, from, m_still.quads());
    return true;
}

void Renderer::drawIntoStillLayer(const DrawList& list, size_t from, size_t quads) {
    // Its quads as the list has them, but of a tint only the part it holds.
    m_stillList.clear();
    m_stillList.texts = list.texts;
    for (size_t i = from; i < quads; ++i) {
        DrawQuad q = list.quads[i];
        if (m_still.tint(i)) {
            const Rect part = m_still.part(i);
            if (part.size.width <= 0) continue;
            // Back to design points: the map is axis-aligned.
            const float x0 = (part.minX() - m_map.bx) / m_map.ax, x1 = (part.maxX() - m_map.bx) / m_map.ax;
            const float y0 = (part.minY() - m_map.by) / m_map.ay, y1 = (part.maxY() - m_map.by) / m_map.ay;
            const Rect r(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
            q.corners[0] = {r.minX(), r.minY()};
            q.corners[1] = {r.maxX(), r.minY()};
            q.corners[2] = {r.maxX(), r.maxY()};
            q.corners[3] = {r.minX(), r.maxY()};
        }
        m_stillList.quads.push_back(q);
    }
    const size_t passes = planPasses(m_stillList, m_stillPasses);
    m_targetHoldsOutgoing = false;
    SDL_SetRenderTarget(m_renderer, m_target);
    if (from == 0) {
        // Cleared as the output is: what shows through comes out the same.
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
    }
    setClip();
    // What the frame draws is counted once, by the copy.
    const size_t calls = m_drawCalls, drawn = m_quadsDrawn;
    for (size_t p = 0; p < passes; ++p) drawBatches(m_stillList, m_stillPasses[p].batches);
    m_drawCalls = calls;
    m_quadsDrawn = drawn;
    SDL_SetRenderTarget(m_renderer, nullptr);
    setClip();
    m_stillVersions = pictureVersions(list, quads);
    m_stillOutputW = m_outputW;
    m_stillOutputH = m_outputH;
    m_stillShortcuts = m_shortcuts;
    m_stillMaxTexture = maxTextureSize();
}

void Renderer::prepareUnder(const DrawList& list) {
    m_under.clear();
    // The copy of what the layer holds, pixel for pixel over the canvas's pixels (as the clip
    // rectangle has them).
    const float w = float(m_outputW), h = float(m_outputH);
    const float x0 = std::max(0.0f, std::floor(m_clip.minX())), y0 = std::max(0.0f, std::floor(m_clip.minY()));
    const float x1 = std::min(w, std::floor(m_clip.minX()) + std::ceil(m_clip.size.width));
    const float y1 = std::min(h, std::floor(m_clip.minY()) + std::ceil(m_clip.size.height));
    const Color4B white{255, 255, 255, 255};
    Under copy;
    copy.copy = true;
    copy.quad.v[0] = Vertex{{x0, y1}, white, {x0 / w, y1 / h}};
    copy.quad.v[1] = Vertex{{x1, y1}, white, {x1 / w, y1 / h}};
    copy.quad.v[2] = Vertex{{x1, y0}, white, {x1 / w, y0 / h}};
    copy.quad.v[3] = Vertex{{x0, y0}, white, {x0 / w, y0 / h}};
    copy.quad.blend = false;
    copy.quad.nearest = true;
    m_under.push_back(copy);
    // Of each tint, what lies beside the part the layer holds.
    for (size_t i = 0; i < m_still.quads(); ++i) {
        if (!m_still.tint(i)) continue;
        const DrawQuad& q = list.quads[i];
        Under piece;
        if (!prepareQuad(q, m_map, nullptr, piece.quad, m_shortcuts)) continue;
        piece.blendMode = blendMode(q.blend);
        Rect b;
        uprightRect(piece.quad, b);
        const PreparedQuad whole = piece.quad;
        Rect strips[4];
        for (size_t k = 0, n = besidePart(b, m_still.part(i), strips); k < n; ++k) {
            piece.quad = cropQuad(whole, strips[k]);
            m_under.push_back(piece);
        }
    }
}

void Renderer::setCornerText(std::string_view text) {
    if (text == m_cornerText) return;
    m_cornerText.assign(text);
    m_cornerMade = false;
}

void Renderer::drawCorner() {
    if (!m_cornerMade) {
        m_cornerMade = true;
        if (m_cornerTexture) {
            SDL_DestroyTexture(m_cornerTexture);
            m_textureBytes -= std::min(m_textureBytes, bytesOf(m_cornerW, m_cornerH));
            m_cornerTexture = nullptr;
        }
        if (m_font && !m_cornerText.empty()) {
            // A line each for the times and for what was drawn.
            std::string text = m_cornerText;
            for (size_t at = text.find("; "); at != std::string::npos; at = text.find("; ", at)) text.replace(at, 2, "\n");
            TTF_SetFontSize(m_font, std::max(10, static_cast<int>(std::lround(13 * std::max(1.0f, m_box.scale)))));
            TTF_SetFontWrappedAlign(m_font, TTF_WRAPPED_ALIGN_LEFT);
            SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(m_font, text.c_str(), {255, 255, 255, 255}, 0);
            TTF_SetFontWrappedAlign(m_font, TTF_WRAPPED_ALIGN_CENTER);
            if (surface) {
                m_cornerTexture = textureOf(surface);
                m_cornerW = surface->w;
                m_cornerH = surface->h;
                SDL_FreeSurface(surface);
                if (m_cornerTexture) m_textureBytes += bytesOf(m_cornerW, m_cornerH);
            }
        }
    }
    if (!m_cornerTexture) return;
    const float x = m_box.offset.x + 6, y = m_box.offset.y + 6;
    const SDL_FRect back{x - 4, y - 3, static_cast<float>(m_cornerW) + 8, static_cast<float>(m_cornerH) + 6};
    const SDL_FRect where{x, y, static_cast<float>(m_cornerW), static_cast<float>(m_cornerH)};
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 170);
    SDL_RenderFillRectF(m_renderer, &back);
    SDL_SetTextureBlendMode(m_cornerTexture, SDL_BLENDMODE_BLEND);
    SDL_RenderCopyF(m_renderer, m_cornerTexture, nullptr, &where);
}

void Renderer::dropUnusedLabels() {
    for (auto it = m_labels.begin(); it != m_labels.end();) {
        if (m_draws - it->second.lastUsed > kLabelKeepDraws) {
            releaseLabel(it->second);
            it = m_labels.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::draw(const DrawList& list, const View& view) {
    ++m_draws;
    m_drawCalls = 0;
    m_quadsDrawn = 0;
    // The whole output, as it is now: SDL's own viewport can lag behind a switch to full screen.
    SDL_RenderSetViewport(m_renderer, nullptr);
    SDL_GetRendererOutputSize(m_renderer, &m_outputW, &m_outputH);
    m_box =
        Letterbox::fit(view.frameSize(), Size(static_cast<float>(m_outputW), static_cast<float>(m_outputH)));
    m_map = DesignToOutput::make(view, m_box);
    m_design = view.designSize();
    Vec2 topLeft = m_map.apply({0, m_design.height});
    Vec2 bottomRight = m_map.apply({m_design.width, 0});
    m_clip = Rect(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);

    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    // Like a GL viewport, nothing shows outside the design canvas.
    setClip();
    const size_t passes = planPasses(list, m_passes);
    // A wipe, one that draws the old scene in the target.
    bool radial = false, throughTarget = false;
    size_t plainQuads = 0;  // the plain quads the frame begins with
    for (size_t p = 0; p < passes; ++p)
        if (m_passes[p].radial) {
            radial = true;
            throughTarget = throughTarget || !wipesStraight(list, m_passes[p]);
        }
    if (passes > 0 && !m_passes[0].radial)
        for (const Batch& b : m_passes[0].batches) plainQuads += b.count;
    // A wipe that draws the old scene straight leaves the layer to it (see drawRadial()).
    const size_t still = radial && !throughTarget ? 0 : stillLayer(list, plainQuads, throughTarget, true);
    m_stillUsed = still;
    if (still > 0) prepareUnder(list);
    for (size_t p = 0; p < passes; ++p) {
        const Pass& pass = m_passes[p];
        if (pass.radial) {
            drawRadial(list, pass);
            continue;
        }
        // What a wipe drawn next paints over need not be drawn under it.
        if (p + 1 < passes && m_passes[p + 1].radial) coveredByWipe(list, m_passes[p + 1]);
        if (p == 0 && still > 0) {
            batchesFrom(pass.batches, still, plainQuads, m_layerBatches);
            drawBatches(list, m_layerBatches, true);
        } else if (p + 1 < passes && m_passes[p + 1].radial && m_wipeHidesUnswept) {
            drawSwept(list, pass.batches, m_passes[p + 1]);
        } else {
            drawBatches(list, pass.batches);
        }
        m_laterCovers.clear();
        m_wipeHidesUnswept = false;
    }
    if (!radial) {
        // The next wipe starts from its first frame.
        m_outgoing.forget();
        m_targetHoldsOutgoing = false;
    }
    SDL_RenderSetClipRect(m_renderer, nullptr);
    if (!m_cornerText.empty() || m_cornerTexture) drawCorner();
    if (m_draws % 60 == 0) dropUnusedLabels();
}

}  // namespace eng::sdl
