// The director: the frame loop, the view and design resolution, scenes and transitions, and the
// engine services a backend provides. One director per engine; tests make a fresh one each time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/DrawList.h"
#include "engine/Events.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Scheduler.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"

namespace eng {

class ParticleFileCache;

// How the design resolution maps onto the frame.
enum class FitPolicy { ExactFit, ShowAll };

// The drawing surface: its frame size in pixels and the design resolution drawn onto it.
class View {
public:
    View(std::string name, Size frame) : m_name(std::move(name)), m_frame(frame), m_design(frame) {}
    const std::string& name() const { return m_name; }
    Size frameSize() const { return m_frame; }
    void setFrameSize(Size s);
    void setDesignResolution(Size design, FitPolicy policy);
    Size designSize() const { return m_design; }
    FitPolicy policy() const { return m_policy; }
    // The frame rectangle (pixels, origin bottom left) that shows the design canvas.
    Rect viewport() const { return m_viewport; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    // Frame pixel (origin top left, y down, as windows give it) to window coordinates and back.
    Vec2 frameToDesign(Vec2 pixel) const;
    Vec2 designToFrame(Vec2 point) const;

private:
    void recompute();
    std::string m_name;
    Size m_frame, m_design;
    FitPolicy m_policy = FitPolicy::ExactFit;
    Rect m_viewport;
    float m_scaleX = 1, m_scaleY = 1;
};

// What a backend hands the engine.
struct Services {
    AudioEngine* audio = nullptr;
    HostBridge* host = nullptr;
    LogSink* log = nullptr;        // null: standard error
    std::string language = "en";  // the device's two-letter language code
    uint64_t seed = 1;
    std::string settingsFolder;    // where the settings store lives
    std::vector<std::string> assetFolders;
    Size frameSize{1024, 768};
    bool createView = true;        // the host normally creates the view before launch
};

// Builds a scene when its request is the one that stands; null when set-up failed.
using SceneFactory = std::function<Scene*()>;

// A scene change animated over a duration. The incoming scene starts when the transition starts;
// the outgoing one keeps running until it ends. Input is blocked meanwhile.
class Transition : public Ref {
public:
    enum class Kind { Fade, RadialWipe };
    static Transition* fade(float duration, Scene* in);
    static Transition* radialWipe(float duration, Scene* in);
    // The same, with the incoming scene built only if this request stands.
    static Transition* fade(float duration, SceneFactory in);
    static Transition* radialWipe(float duration, SceneFactory in);
    Kind kind() const { return m_kind; }
    float duration() const { return m_duration; }
    // The incoming scene; null until a lazily built one has been built.
    Scene* inScene() const { return m_in.get(); }

private:
    friend class Director;
    Transition(Kind k, float d, Scene* in, SceneFactory factory)
        : m_kind(k), m_duration(d), m_in(in), m_factory(std::move(factory)) {}
    Kind m_kind;
    float m_duration;
    RefPtr<Scene> m_in;
    SceneFactory m_factory;
};

// The audio engine as the game sees it: the backend's, except that looping effects remember the
// scene they were started for and stop when that scene ends. Only the music outlives a scene.
class SceneAudio : public AudioEngine {
public:
    explicit SceneAudio(AudioEngine* backend, class Director& director)
        : m_backend(backend), m_director(director) {}
    void playMusic(const std::string& file, bool loop) override { m_backend->playMusic(file, loop); }
    void stopMusic() override { m_backend->stopMusic(); }
    void pauseMusic() override { m_backend->pauseMusic(); }
    void resumeMusic() override { m_backend->resumeMusic(); }
    void setMusicVolume(float volume) override { m_backend->setMusicVolume(volume); }
    float musicVolume() const override { return m_backend->musicVolume(); }
    unsigned playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override { m_backend->setEffectsVolume(volume); }
    float effectsVolume() const override { return m_backend->effectsVolume(); }
    // Stops the looping effects started for `scene`.
    void sceneEnded(const Scene* scene);
    // Gives the effects started while no scene was known (a scene's set-up) to `scene`.
    void adopt(const Scene* scene);
    AudioEngine* backend() const { return m_backend; }

private:
    struct Loop {
        unsigned id;
        const Scene* scene;
    };
    AudioEngine* m_backend;
    class Director& m_director;
    std::vector<Loop> m_loops;
};

class Director {
public:
    explicit Director(Services services);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;
    // The current director, or null.
    static Director* get();

    // View and layout.
    View* getView() const { return m_view.get(); }
    void setView(std::unique_ptr<View> view);
    // The design size once a design resolution is set; before that, the frame size.
    Size getWinSize() const;
    void setDisplayStats(bool on) { m_displayStats = on; }
    bool isDisplayStats() const { return m_displayStats; }
    void setAnimationInterval(double seconds) { m_interval = seconds; }
    double getAnimationInterval() const { return m_interval; }

    // Scenes. A request is applied at the scene-change point of the frame and the last request
    // made before it wins. Once the input event, timer or action call-back that asked is handled,
    // the asking scene is being left: its later requests are dropped, its one-shot callbacks are
    // cancelled and no more input reaches it.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    // The scene is built at the scene-change point, and only if this request still stands.
    void replaceScene(SceneFactory factory);
    void replaceScene(Transition* transition);
    Scene* getRunningScene() const { return m_running.get(); }
    // The scene that will be running once the pending change and transition are done.
    Scene* getTargetScene() const;
    bool isInTransition() const { return m_transition != nullptr; }
    const Transition* currentTransition() const { return m_transition.get(); }
    float transitionProgress() const;
    Scene* outgoingScene() const { return m_outgoing.get(); }

    // The frame loop.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return m_animating; }
    // Runs one frame of dt seconds: input, timers and actions, the scene change, the draw list.
    void frame(float dt);
    uint64_t frameCount() const { return m_frames; }
    double time() const { return m_time; }
    const DrawList& drawList() const { return m_drawList; }

    // Input from the host, queued until the next frame. Pixels as the frame gives them (top left);
    // `pointer` tells fingers apart: while one is down, the others are ignored.
    void queueTouchDown(Vec2 pixel, int pointer = 0) { m_input.push_back({InputKind::Down, pixel, KeyCode::Unknown, pointer}); }
    void queueTouchMove(Vec2 pixel, int pointer = 0) { m_input.push_back({InputKind::Move, pixel, KeyCode::Unknown, pointer}); }
    void queueTouchUp(Vec2 pixel, int pointer = 0) { m_input.push_back({InputKind::Up, pixel, KeyCode::Unknown, pointer}); }
    void queueKey(KeyCode code, bool pressed) {
        m_input.push_back({pressed ? InputKind::KeyDown : InputKind::KeyUp, {}, code, 0});
    }

    // One unit of handling: an input event, a timer or an action call-back, run for `context`
    // (a node, or null for the running scene). Scene requests made within it are attributed to
    // the context's scene, which is being left once the outermost unit ends.
    void beginHandling(Node* context);
    void endHandling();
    // The scene the current handling belongs to (null during a new scene's set-up); outside any
    // handling, the running scene.
    Scene* handlingScene() const;
    class Handling {
    public:
        Handling(Director* d, Node* context) : m_d(d) { if (m_d) m_d->beginHandling(context); }
        ~Handling() { if (m_d) m_d->endHandling(); }
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;
    private:
        Director* m_d;
    };

    // Services.
    Scheduler& scheduler() { return m_scheduler; }
    ActionManager& actions() { return m_actions; }
    EventDispatcher& events() { return m_events; }
    FileLookup& files() { return m_files; }
    PictureCache& pictures() { return m_pictures; }
    SettingsStore& settings() { return *m_settings; }
    // The game's audio: the backend's, with looping effects tied to their scene.
    AudioEngine& audio() { return m_audio; }
    HostBridge& host() { return *m_services.host; }
    Random& random() { return m_random; }
    // Particle files, parsed once each.
    ParticleFileCache& particleFiles();
    const std::string& deviceLanguage() const { return m_services.language; }

private:
    enum class InputKind { Down, Move, Up, KeyDown, KeyUp };
    struct Input {
        InputKind kind;
        Vec2 pixel;
        KeyCode key;
        int pointer;
    };
    struct Request {
        RefPtr<Scene> scene;
        SceneFactory factory;
        RefPtr<Transition> transition;
        Scene* asker = nullptr;  // the scene whose handling asked; null outside handling
        bool pending = false;
    };
    void deliverInput();
    void applySceneChange();
    void finishTransition();
    void endScene(Scene* scene);
    void buildDrawList();
    void requestScene(Request request);
    static Scene* sceneOf(Node* node);

    Services m_services;
    std::unique_ptr<View> m_view;
    FileLookup m_files;
    PictureCache m_pictures{m_files};
    std::unique_ptr<SettingsStore> m_settings;
    Scheduler m_scheduler;
    ActionManager m_actions;
    EventDispatcher m_events;
    Random m_random;
    DrawList m_drawList;
    std::unique_ptr<ParticleFileCache> m_particleFiles;
    std::vector<Input> m_input;

    RefPtr<Scene> m_running;
    RefPtr<Scene> m_outgoing;
    RefPtr<Transition> m_transition;
    double m_transitionElapsed = 0;
    Request m_pending;
    int m_handlingDepth = 0;
    Scene* m_handlingScene = nullptr;
    bool m_askedInHandling = false;
    SceneAudio m_audio;

    bool m_animating = true;
    bool m_nextDtZero = false;
    bool m_displayStats = false;
    double m_interval = 1.0 / 60;
    uint64_t m_frames = 0;
    double m_time = 0;
};

// The application object the host creates and drives through four calls.
class Application {
public:
    // Bits of the drawing surface, asked for before the view exists.
    struct SurfaceAttributes {
        int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
    };
    virtual ~Application() = default;
    virtual SurfaceAttributes surfaceAttributes() { return {}; }
    // The launch handler; true when the game started.
    virtual bool onLaunch() = 0;
    virtual void onEnterBackground() = 0;
    virtual void onEnterForeground() = 0;
};

}  // namespace eng
