/*
 * Drives the game one frame at a time: queued input, timers and actions run first, then a
 * requested scene change is applied, then the draw list is rebuilt from the scenes that are now
 * current. Apart from the first scene, a request does not switch scenes on the spot but waits in a
 * single pending slot, so a handler can finish before its scene goes away. Handling units record
 * which scene asked, and that decides whose requests count, when input stops and which scene a
 * looping sound belongs to. The view converts between window pixels and design points.
 */
#include "engine/Director.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Particles.h"

namespace eng {

namespace {
// Set by each new director; a director being destroyed clears it only if it is still the current
// one.
Director* g_director = nullptr;
}

// ---- View -----------------------------------------------------------------------------------

void View::setFrameSize(Size s) {
    m_frame = s;
    recompute();
}

void View::setDesignResolution(Size design, FitPolicy policy) {
    // recompute() divides by the design size, so a size that is not positive is ignored and the
    // old one stays.
    if (design.width <= 0 || design.height <= 0) return;
    m_design = design;
    m_policy = policy;
    recompute();
}

void View::recompute() {
    float sx = m_frame.width / m_design.width;
    float sy = m_frame.height / m_design.height;
    // ShowAll uses the smaller scale for both axes and centres the result. A 400x300 design in a
    // 1000x600 frame has scales 2.5 and 2, so 2 is used and the viewport is (100, 0, 800, 600),
    // with bars 100 pixels wide at the sides.
    if (m_policy == FitPolicy::ShowAll) sx = sy = std::min(sx, sy);
    m_scaleX = sx;
    m_scaleY = sy;
    float w = m_design.width * sx, h = m_design.height * sy;
    m_viewport = Rect((m_frame.width - w) / 2, (m_frame.height - h) / 2, w, h);
}

// Flips y before removing the bars and the scale. With that same 1000x600 frame, pixel (100, 0)
// becomes (0, 300), the top left of the design; a pixel inside a bar gives a point outside the
// design, such as x = -25 for pixel x 50.
Vec2 View::frameToDesign(Vec2 pixel) const {
    float fromBottom = m_frame.height - pixel.y;
    return {(pixel.x - m_viewport.minX()) / m_scaleX, (fromBottom - m_viewport.minY()) / m_scaleY};
}

Vec2 View::designToFrame(Vec2 p) const {
    float fromBottom = p.y * m_scaleY + m_viewport.minY();
    return {p.x * m_scaleX + m_viewport.minX(), m_frame.height - fromBottom};
}

// ---- Transition -----------------------------------------------------------------------------

Transition* Transition::fade(float duration, Scene* in) {
    auto* t = new Transition(Kind::Fade, duration, in, nullptr);
    // The caller owns no reference: unless something such as a scene request holds the transition,
    // it goes when the pool is drained at the end of the frame.
    t->autorelease();
    return t;
}

Transition* Transition::radialWipe(float duration, Scene* in) {
    auto* t = new Transition(Kind::RadialWipe, duration, in, nullptr);
    t->autorelease();
    return t;
}

Transition* Transition::fade(float duration, SceneFactory in) {
    // The incoming scene stays null here; applySceneChange fills it in from the factory.
    auto* t = new Transition(Kind::Fade, duration, nullptr, std::move(in));
    t->autorelease();
    return t;
}

Transition* Transition::radialWipe(float duration, SceneFactory in) {
    auto* t = new Transition(Kind::RadialWipe, duration, nullptr, std::move(in));
    t->autorelease();
    return t;
}

// ---- SceneAudio -----------------------------------------------------------------------------

unsigned SceneAudio::playEffect(const std::string& file, bool loop) {
    unsigned id = m_backend->playEffect(file, loop);
    // One-shot effects end by themselves and are not recorded. During a scene's set-up the
    // recorded scene is null, until adopt() fills it in.
    if (loop) m_loops.push_back({id, m_director.handlingScene()});
    return id;
}

void SceneAudio::stopEffect(unsigned id) {
    std::erase_if(m_loops, [id](const Loop& l) { return l.id == id; });
    m_backend->stopEffect(id);
}

void SceneAudio::stopAllEffects() {
    m_loops.clear();
    m_backend->stopAllEffects();
}

void SceneAudio::adopt(const Scene* scene) {
    for (auto& l : m_loops)
        if (!l.scene) l.scene = scene;
}

void SceneAudio::sceneEnded(const Scene* scene) {
    for (size_t i = 0; i < m_loops.size();) {
        if (m_loops[i].scene == scene) {
            unsigned id = m_loops[i].id;
            // The next entry slides into slot i, so i advances only when nothing was erased.
            m_loops.erase(m_loops.begin() + static_cast<long>(i));
            m_backend->stopEffect(id);
        } else {
            ++i;
        }
    }
}

// ---- Director -------------------------------------------------------------------------------

Director::Director(Services services)
    : m_services(std::move(services)), m_random(m_services.seed), m_audio(m_services.audio, *this) {
    g_director = this;
    setLogSink(m_services.log);
    m_files.setSearchPaths(m_services.assetFolders);
    m_settings = std::make_unique<SettingsStore>(m_services.settingsFolder);
    if (m_services.createView) m_view = std::make_unique<View>("Vexlomir", m_services.frameSize);
}

Director::~Director() {
    // Tear the scenes down while the services they use still exist.
    m_pending = {};
    m_transition = nullptr;
    if (m_outgoing) m_outgoing->onExit();
    if (m_running) m_running->onExit();
    m_outgoing = nullptr;
    m_running = nullptr;
    // Drained after the scene references are dropped, so that objects waiting in the pool go
    // before the director's members do.
    AutoreleasePool::drain();
    if (g_director == this) g_director = nullptr;
    setLogSink(nullptr);
}

ParticleFileCache& Director::particleFiles() {
    if (!m_particleFiles) m_particleFiles = std::make_unique<ParticleFileCache>();
    return *m_particleFiles;
}

Director* Director::get() { return g_director; }

void Director::setView(std::unique_ptr<View> view) { m_view = std::move(view); }

Size Director::getWinSize() const { return m_view ? m_view->designSize() : m_services.frameSize; }

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (m_running) {
        replaceScene(scene);
        return;
    }
    // The first scene starts at once, so its timers count from launch.
    m_running = scene;
    m_audio.adopt(scene);
    scene->onEnter();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    Request r;
    r.scene = scene;
    requestScene(std::move(r));
}

void Director::replaceScene(SceneFactory factory) {
    if (!factory) return;
    Request r;
    r.factory = std::move(factory);
    requestScene(std::move(r));
}

void Director::replaceScene(Transition* transition) {
    if (!transition || (!transition->m_in && !transition->m_factory)) return;
    Request r;
    r.transition = transition;
    requestScene(std::move(r));
}

// Climbs to the topmost ancestor. The result is null for a node whose tree is not rooted in a
// scene, and a request made for such a node then has no asker.
Scene* Director::sceneOf(Node* node) {
    Node* root = node;
    while (root && root->getParent()) root = root->getParent();
    return dynamic_cast<Scene*>(root);
}

Scene* Director::handlingScene() const { return m_handlingDepth > 0 ? m_handlingScene : m_running.get(); }


void Director::beginHandling(Node* context) {
    // Nested units are only counted; the outermost one decides which scene the handling belongs
    // to.
    if (m_handlingDepth++ > 0) return;
    m_handlingScene = context ? sceneOf(context) : m_running.get();
    m_askedInHandling = false;
}

// The asking scene is marked here and not at the request, so a handler that asks twice has its
// second request replace the first instead of being dropped.
void Director::endHandling() {
    if (m_handlingDepth == 0 || --m_handlingDepth > 0) return;
    // The handling that asked is over: from now on the asking scene is on its way out.
    if (m_askedInHandling && m_pending.pending && m_pending.asker) m_pending.asker->m_beingLeft = true;
    m_handlingScene = nullptr;
    m_askedInHandling = false;
}

void Director::requestScene(Request request) {
    Scene* asker = m_handlingDepth > 0 ? m_handlingScene : nullptr;
    // A scene on its way out takes nobody anywhere.
    if (asker && asker->m_beingLeft) return;
    request.asker = asker;
    request.pending = true;
    // The last request stands; a scene that asked earlier in another handling stays on its way out.
    m_pending = std::move(request);
    if (m_handlingDepth > 0) m_askedInHandling = true;
}

Scene* Director::getTargetScene() const {
    if (m_pending.pending) {
        if (m_pending.scene) return m_pending.scene.get();
        if (m_pending.transition && m_pending.transition->inScene()) return m_pending.transition->inScene();
    }
    // Also reached when the pending scene is still to be built by a factory, as there is no scene
    // to return yet.
    return m_running.get();
}

float Director::transitionProgress() const {
    if (!m_transition) return 0;
    if (m_transition->duration() <= 0) return 1;
    return static_cast<float>(std::min(1.0, m_transitionElapsed / m_transition->duration()));
}

void Director::stopAnimation() { m_animating = false; }

void Director::startAnimation() {
    // The first frame after a stop gets dt 0, so the time spent stopped does not reach timers and
    // actions. Starting a loop that already runs changes nothing.
    if (!m_animating) m_nextDtZero = true;
    m_animating = true;
}

void Director::frame(float dt) {
    if (!m_animating) {
        // The loop is stopped: nothing runs, input is dropped.
        m_input.clear();
        return;
    }
    if (m_nextDtZero) {
        dt = 0;
        m_nextDtZero = false;
    }
    ++m_frames;
    m_time += dt;
    m_scheduler.beginFrame();
    deliverInput();
    m_scheduler.update(dt);
    m_actions.update(dt);
    // Advanced before the scene change, so a transition that starts in this frame is drawn at
    // progress 0.
    if (m_transition) m_transitionElapsed += dt;
    applySceneChange();
    buildDrawList();
    AutoreleasePool::drain();
}

void Director::deliverInput() {
    if (m_input.empty()) return;
    // Input is handled against the running scene; during a transition, or once the running scene
    // is being left, nothing is delivered, but the finger state is still tracked so a lifted
    // finger is not stuck down.
    bool wasEnabled = m_events.isEnabled();
    Node* root = m_running.get();
    for (size_t i = 0; i < m_input.size(); ++i) {
        // A copy, because a handler may queue more input and so move the vector's storage; events
        // added that way are handled in this same loop.
        const Input in = m_input[i];
        Vec2 p = m_view ? m_view->frameToDesign(in.pixel) : in.pixel;
        // Checked anew for each event: if a touch down asks for another scene, the scene is being
        // left once that unit ends, and a touch up queued behind it is already blocked.
        bool blocked = m_transition != nullptr || (m_running && m_running->m_beingLeft);
        if (blocked) m_events.setEnabled(false);
        {
            Handling unit(this, root);
            switch (in.kind) {
                case InputKind::Down: m_events.touchBegan(root, p, in.pointer); break;
                case InputKind::Move: m_events.touchMoved(root, p, in.pointer); break;
                case InputKind::Up: m_events.touchEnded(root, p, in.pointer); break;
                case InputKind::KeyDown: m_events.keyEvent(root, in.key, true); break;
                case InputKind::KeyUp: m_events.keyEvent(root, in.key, false); break;
            }
        }
        if (blocked) {
            m_events.setEnabled(wasEnabled);
        } else {
            // A handler may have switched events on or off itself, so that choice is what later
            // blocked events restore.
            wasEnabled = m_events.isEnabled();
        }
    }
    m_input.clear();
}

void Director::applySceneChange() {
    if (m_transition) {
        // A request made during a transition waits until it ends, then is applied in the same
        // frame. The small margin keeps rounding in the summed dt from costing one more frame.
        if (m_transitionElapsed + 1e-6 < m_transition->duration()) return;
        finishTransition();
    }
    if (!m_pending.pending) return;
    Request req = std::move(m_pending);
    // Emptied before any scene code runs, so a request made by the factory or by onEnter survives
    // for the next frame.
    m_pending = {};
    RefPtr<Transition> transition = req.transition;
    RefPtr<Scene> next = transition ? RefPtr<Scene>(transition->m_in) : req.scene;
    if (!next) {
        // Built only now that its request stands, so a discarded scene never ran its set-up.
        const SceneFactory& factory = transition ? transition->m_factory : req.factory;
        // Set-up is handling of its own that belongs to no running scene yet.
        ++m_handlingDepth;
        // Set by hand because beginHandling(nullptr) would pick the running scene, which would
        // then own the new scene's requests and looping sounds.
        m_handlingScene = nullptr;
        m_askedInHandling = false;
        next = factory();
        endHandling();
        if (transition) transition->m_in = next;
        if (!next) {
            log("scene change dropped: the new scene could not be set up");
            if (req.asker) req.asker->m_beingLeft = false;  // it stays, so it must hear again
            return;
        }
    }
    m_audio.adopt(next.get());
    // A request for the scene already running just cancels its leaving; it is not exited or
    // entered again.
    if (next == m_running) {
        m_running->m_beingLeft = false;
        return;
    }
    m_events.resetTouch();
    if (transition && m_running && transition->duration() > 0) {
        m_outgoing = m_running;
        m_outgoing->m_beingLeft = true;
        m_running = next;
        m_transition = transition;
        m_transitionElapsed = 0;
        // In a transition the new scene enters before the old one exits. In the direct change
        // below, the old one exits first.
        next->onEnter();
        return;
    }
    if (m_running) endScene(m_running.get());
    m_running = next;
    next->onEnter();
    m_events.setEnabled(true);
}

void Director::endScene(Scene* scene) {
    // onExit comes first, so a looping effect recorded for the scene while it exits is stopped as
    // well.
    scene->onExit();
    m_audio.sceneEnded(scene);
}

void Director::finishTransition() {
    if (m_outgoing) endScene(m_outgoing.get());
    m_outgoing = nullptr;
    m_transition = nullptr;
    m_transitionElapsed = 0;
    m_events.setEnabled(true);
}

void Director::buildDrawList() {
    m_drawList.clear();
    Size win = getWinSize();
    m_drawList.setVisibleArea(Rect(0, 0, win.width, win.height));
    const Affine identity;
    if (!m_transition) {
        m_drawList.beginGroup(DrawGroup::Kind::Plain);
        if (m_running) m_running->visit(m_drawList, identity, false);
        m_drawList.endGroup();
        return;
    }
    float p = transitionProgress();
    if (m_transition->kind() == Transition::Kind::Fade) {
        // Through black: the old scene darkens over the first half, the new one brightens over the second.
        m_drawList.beginGroup(DrawGroup::Kind::Plain);
        Scene* shown = p < 0.5f ? m_outgoing.get() : m_running.get();
        if (shown) shown->visit(m_drawList, identity, false);
        // At progress 0.25 the old scene is under black of alpha 127, at 0.5 the new scene is
        // fully covered, and at 0.75 alpha is back to 127.
        float dark = p < 0.5f ? p * 2 : (1 - p) * 2;
        DrawQuad q;
        q.corners[0] = {0, 0};
        q.corners[1] = {win.width, 0};
        q.corners[2] = {win.width, win.height};
        q.corners[3] = {0, win.height};
        q.color = {0, 0, 0, static_cast<uint8_t>(std::clamp(dark, 0.0f, 1.0f) * 255)};
        m_drawList.addQuad(q);
        m_drawList.endGroup();
    } else {
        m_drawList.beginGroup(DrawGroup::Kind::Plain);
        if (m_running) m_running->visit(m_drawList, identity, false);
        // The old scene lies on top, clipped to what the sweep has not reached, so the new one
        // below is uncovered as progress grows. Starting this group closes the plain one.
        m_drawList.beginGroup(DrawGroup::Kind::RadialClip, p, Vec2(win.width / 2, win.height / 2));
        if (m_outgoing) m_outgoing->visit(m_drawList, identity, false);
        m_drawList.endGroup();
    }
}

}  // namespace eng
