#include "engine/sdl/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace eng::sdl {

struct Renderer::Buffers {
    TriangleBatch batch;
};

namespace {

// Labels not drawn for this many frames give their texture back.
constexpr uint64_t kLabelKeepDraws = 300;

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
    : m_renderer(renderer), m_pictures(pictures), m_buffers(std::make_unique<Buffers>()) {
    SDL_RendererInfo info;
    m_software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
    for (SDL_Texture* t : m_pictureTextures)
        if (t) SDL_DestroyTexture(t);
    for (auto& [id, l] : m_labels)
        if (l.texture) SDL_DestroyTexture(l.texture);
    if (m_target) SDL_DestroyTexture(m_target);
    if (m_font) TTF_CloseFont(m_font);
}

SDL_Texture* Renderer::picture(int id) {
    if (id < 0 || static_cast<size_t>(id) >= m_pictures.count()) return nullptr;
    size_t i = static_cast<size_t>(id);
    if (i >= m_pictureTextures.size()) {
        m_pictureTextures.resize(i + 1, nullptr);
        m_pictureTried.resize(i + 1, false);
    }
    if (m_pictureTried[i]) return m_pictureTextures[i];
    m_pictureTried[i] = true;
    const PictureInfo& info = m_pictures.info(id);
    // The picture cache already logged pictures it could not find or measure.
    if (!info.ok) return nullptr;
    SDL_Surface* surface = nullptr;
    if (!info.bytes.empty()) {
        SDL_RWops* rw = SDL_RWFromConstMem(info.bytes.data(), static_cast<int>(info.bytes.size()));
        surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    } else {
        surface = IMG_Load(info.path.c_str());
    }
    if (!surface) {
        log("picture \"%s\" could not be decoded (%s)", info.name.c_str(), IMG_GetError());
        return nullptr;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(m_renderer, surface);
    SDL_FreeSurface(surface);
    if (!t) {
        log("picture \"%s\" could not be made a texture (%s)", info.name.c_str(), SDL_GetError());
        return nullptr;
    }
    m_pictureTextures[i] = t;
    return t;
}

Renderer::LabelTexture* Renderer::label(const DrawText& text, int pixelSize) {
    if (!m_font || text.text.empty()) return nullptr;
    LabelTexture& l = m_labels[text.labelId];
    l.lastUsed = m_draws;
    // A label that grows or shrinks a little (a pulse) keeps its texture, scaled; only a new text or
    // a size far from the rendered one renders again.
    bool closeSize = pixelSize * 4 >= l.pixelSize * 3 && pixelSize * 3 <= l.pixelSize * 4;
    if (l.texture && l.version == text.version && closeSize) return &l;
    if (l.texture) SDL_DestroyTexture(l.texture);
    l = LabelTexture{text.version, pixelSize, nullptr, 0, 0, m_draws};
    ++m_labelRenders;
    TTF_SetFontSize(m_font, pixelSize);
    std::string s(text.text);
    // White text, tinted by the quad's colour when drawn; lines break only where the text does.
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = s.find('\n') == std::string::npos
                               ? TTF_RenderUTF8_Blended(m_font, s.c_str(), white)
                               : TTF_RenderUTF8_Blended_Wrapped(m_font, s.c_str(), white, 0);
    if (!surface) return nullptr;  // kept as an empty entry so the same text is not tried every frame
    l.texture = SDL_CreateTextureFromSurface(m_renderer, surface);
    l.width = surface->w;
    l.height = surface->h;
    SDL_FreeSurface(surface);
    return l.texture ? &l : nullptr;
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
    SDL_RenderGeometryRaw(m_renderer, texture, &v[0].pos.x, sizeof(Vertex),
                          reinterpret_cast<const SDL_Color*>(&v[0].color), sizeof(Vertex), &v[0].uv.x,
                          sizeof(Vertex), static_cast<int>(v.size()), batch.indices().data(),
                          static_cast<int>(batch.indices().size()), sizeof(int));
    ++m_drawCalls;
}

void Renderer::drawBatches(const DrawList& list, const std::vector<Batch>& batches) {
    TriangleBatch& out = m_buffers->batch;
    for (const Batch& b : batches) {
        const DrawQuad& head = list.quads[b.first];
        SDL_Texture* texture = nullptr;
        out.begin(m_clip, m_software);
        auto addQuad = [&](const Vec2(&p)[4], const float(&uv)[4][2], Color4B color) {
            Vertex v[4];
            for (int k = 0; k < 4; ++k) v[k] = {m_map.apply(p[k]), color, {uv[k][0], uv[k][1]}};
            out.addQuad(v);
        };
        if (head.text >= 0) {
            for (size_t i = b.first; i < b.first + b.count; ++i) {
                const DrawQuad& q = list.quads[i];
                if (static_cast<size_t>(q.text) >= list.texts.size() || !q.node) continue;
                const DrawText& t = list.texts[static_cast<size_t>(q.text)];
                Size content = q.node->getContentSize();
                if (content.width <= 0 || content.height <= 0 || t.fontSize <= 0) continue;
                // The label's box is an estimate; the real text is placed so that the anchor points
                // of the two boxes meet, at the pixel size the box has on the output.
                Vec2 ux = (q.corners[1] - q.corners[0]) * (1.0f / content.width);
                Vec2 uy = (q.corners[3] - q.corners[0]) * (1.0f / content.height);
                Vec2 ox{m_map.ax * ux.x, m_map.ay * ux.y}, oy{m_map.ax * uy.x, m_map.ay * uy.y};
                float pixelsPerUnit = std::sqrt(std::fabs(ox.x * oy.y - ox.y * oy.x));
                if (!std::isfinite(pixelsPerUnit)) continue;
                int px = std::clamp(static_cast<int>(std::lround(t.fontSize * pixelsPerUnit)), 1, 512);
                LabelTexture* l = label(t, px);
                if (!l) continue;
                texture = l->texture;
                float k = static_cast<float>(l->pixelSize) / t.fontSize;  // texture pixels per unit
                float tw = static_cast<float>(l->width) / k, th = static_cast<float>(l->height) / k;
                Vec2 anchor = q.node->getAnchorPoint();
                float left = anchor.x * (content.width - tw), bottom = anchor.y * (content.height - th);
                auto at = [&](float lx, float ly) { return q.corners[0] + ux * lx + uy * ly; };
                Vec2 p[4] = {at(left, bottom), at(left + tw, bottom), at(left + tw, bottom + th),
                             at(left, bottom + th)};
                const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
                addQuad(p, uv, q.color);
            }
        } else {
            if (head.picture >= 0) {
                texture = picture(head.picture);
                if (!texture) continue;
            }
            for (size_t i = b.first; i < b.first + b.count; ++i) {
                const DrawQuad& q = list.quads[i];
                const float uv[4][2] = {{q.u0, q.v1}, {q.u1, q.v1}, {q.u1, q.v0}, {q.u0, q.v0}};
                addQuad(q.corners, uv, q.color);
            }
        }
        if (out.empty()) continue;
        auto mode = static_cast<SDL_BlendMode>(blendMode(head.blend));
        if (texture)
            SDL_SetTextureBlendMode(texture, mode);
        else
            SDL_SetRenderDrawBlendMode(m_renderer, mode);
        submit(texture);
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
    if (!m_target || m_targetW != m_outputW || m_targetH != m_outputH) {
        if (m_target) SDL_DestroyTexture(m_target);
        m_target = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     m_outputW, m_outputH);
        m_targetW = m_outputW;
        m_targetH = m_outputH;
        if (!m_target) {
            if (!m_targetsLogged)
                log("radial wipe: no target texture (%s); drawn without the wipe", SDL_GetError());
            m_targetsLogged = true;
            drawBatches(list, pass.batches);
            return;
        }
        // What the target holds is already multiplied by alpha; blend it as such where the renderer can.
        SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        if (SDL_SetTextureBlendMode(m_target, premultiplied) != 0)
            SDL_SetTextureBlendMode(m_target, SDL_BLENDMODE_BLEND);
    }
    SDL_SetRenderTarget(m_renderer, m_target);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderClear(m_renderer);
    setClip();
    drawBatches(list, pass.batches);
    SDL_SetRenderTarget(m_renderer, nullptr);
    setClip();

    std::vector<Vec2> fan =
        unsweptFan(Rect(0, 0, m_design.width, m_design.height), pass.center, pass.progress);
    if (fan.size() < 3) return;
    // The target shows through the fan 1:1.
    TriangleBatch& out = m_buffers->batch;
    out.begin(m_clip, m_software);
    auto vertex = [&](Vec2 p) {
        Vec2 o = m_map.apply(p);
        return Vertex{o, {255, 255, 255, 255},
                      {o.x / static_cast<float>(m_outputW), o.y / static_cast<float>(m_outputH)}};
    };
    const Vertex centre = vertex(fan[0]);
    for (size_t i = 1; i + 1 < fan.size(); ++i) out.addTriangle(centre, vertex(fan[i]), vertex(fan[i + 1]));
    submit(m_target);
}

void Renderer::dropUnusedLabels() {
    for (auto it = m_labels.begin(); it != m_labels.end();) {
        if (m_draws - it->second.lastUsed > kLabelKeepDraws) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = m_labels.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::draw(const DrawList& list, const View& view) {
    ++m_draws;
    m_drawCalls = 0;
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
    planPasses(list, m_passes);
    for (const Pass& pass : m_passes) {
        if (pass.radial) {
            drawRadial(list, pass);
        } else {
            drawBatches(list, pass.batches);
        }
    }
    SDL_RenderSetClipRect(m_renderer, nullptr);
    if (m_draws % 60 == 0) dropUnusedLabels();
}

}  // namespace eng::sdl
