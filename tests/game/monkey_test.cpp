// A random player that plays like a small child for a long time: taps, drags and scrubbing on what
// is on the screen, fast bursts of taps, a second finger, back presses, trips to the background,
// pauses. It draws a frame through the software renderer every few hundred frames where the SDL
// backend is built. Nothing may crash or trip a sanitizer, input may never stay off for more than
// 3 s of game time, the main screen must stay reachable by back presses from wherever it gets, and
// the same seed must play the same game.
//
// VX_MONKEY_EVENTS sets the number of input events per seed (the long run of tools/monkey.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Platform.h"
#include "harness/GameHarness.h"
#ifdef VX_MONKEY_DRAWS
#include "engine/sdl/Video.h"
#endif

namespace {

// Buttons, tiles and tools across the screens, in design units.
const eng::Vec2 kHotSpots[] = {
    {512, 360}, {80, 195},  {815, 725}, {310, 650}, {950, 200}, {60, 700},  {60, 600},  {130, 527},
    {383, 530}, {642, 533}, {893, 533}, {100, 688}, {950, 700}, {950, 600}, {950, 500}, {259, 670},
    {63, 368},  {101, 665}, {537, 400}, {500, 300}, {384, 391}, {293, 391}, {481, 391},
};

const std::set<std::string> kScreens = {
    "Loading_Screen",        "Main_Screen",          "Level_Screen",         "Level_1_Bath_view",
    "Level_2_Care_view",     "Level_3_Dressup_View", "Level_4_Eatting_View", "Level_5_PlayGround_view",
    "Level_6_Cleaning_view", "Level_7_Dressup_Sleeping_view", "Description_Screen"};

constexpr double kMaxInputOff = 3.0;
// Frames between two drawings through the software renderer.
constexpr uint64_t kDrawEvery = 300;

// What one run found.
struct Report {
    uint64_t events = 0, actions = 0, frames = 0, draws = 0, homeTrips = 0, popupFrames = 0;
    std::map<std::string, uint64_t> screens;  // screen class -> frames spent on it
    double longestInputOff = 0;
    std::string longestInputOffOn;
    std::string failure;  // the first broken invariant, empty when none
    // Everything the game said and did, folded in order: log lines, host calls, sounds.
    uint64_t digest = 1469598103934665603ull;
    std::string finalScreen;
    std::map<std::string, int> finalStore;
};

// How the store looks when a run starts.
enum class Start {
    FirstLaunch,
    AllOpen,            // every level open
    AllOpenRateLocked,  // every level open, and the rate popup guards level 4
};

class Monkey {
public:
    Monkey(uint64_t seed, Start start) : m_dice(seed * 7919 + 17) {
        test::GameHarness::Options o;
        o.seed = seed;
        if (start == Start::AllOpen) o.keys = {{"temp", 1}, {"level_open", 7}, {"chack_lock_level", 2}};
        if (start == Start::AllOpenRateLocked) o.keys = {{"temp", 1}, {"level_open", 7}, {"chack_lock_level", 0}};
        m_game = std::make_unique<test::GameHarness>(o);
#ifdef VX_MONKEY_DRAWS
        m_video = eng::sdl::Video::openOffscreen(m_game->director().getView()->frameSize(),
                                                m_game->director().pictures());
#endif
    }

    Report play(uint64_t events) {
        while (m_report.events < events && m_report.failure.empty()) act();
        settle(2.0);
        drain();
        m_report.finalScreen = m_game->screenClass();
        m_report.finalStore = m_game->director().settings().values();
        return m_report;
    }

private:
    using Clock = std::chrono::steady_clock;

    int pick(int n) { return static_cast<int>(m_dice.next() % static_cast<uint32_t>(n)); }
    float jitter(float r) { return static_cast<float>(pick(2 * static_cast<int>(r) + 1)) - r; }
    eng::Director& director() { return m_game->director(); }

    // One frame, then every check on what it left.
    void frame() {
        m_game->frames(1);
        ++m_report.frames;
        const std::string screen = m_game->screenClass();
        ++m_report.screens[screen];
        if (screen == "Level_Screen" && popupShows()) ++m_report.popupFrames;
        if (!kScreens.count(screen)) fail("reached " + (screen.empty() ? std::string("no screen") : screen));
        if (m_game->hasKey("level_open")) {
            int level = m_game->key("level_open");
            if (level < 1 || level > 7) fail("level_open is " + std::to_string(level));
        }
        // Input counts as off while it would be dropped: dispatch off, a transition, a change pending.
        eng::Director& d = director();
        const bool off = !d.events().isEnabled() || d.isInTransition() || d.getTargetScene() != d.getRunningScene();
        if (off && d.isAnimating()) {
            if (m_offSince < 0) m_offSince = d.time() - 1.0 / 60;
            const double stretch = d.time() - m_offSince;
            if (stretch > m_report.longestInputOff) {
                m_report.longestInputOff = stretch;
                m_report.longestInputOffOn = screen;
            }
            if (stretch > kMaxInputOff + 1e-6)
                fail("input off for " + std::to_string(stretch) + " s on " + screen);
        } else if (!off) {
            m_offSince = -1;
        }
#ifdef VX_MONKEY_DRAWS
        if (m_video && m_report.frames % kDrawEvery == 0) {
            m_video->draw(d.drawList(), *d.getView());
            ++m_report.draws;
        }
#endif
        if (m_report.frames % 256 == 0) drain();
        if (!m_seen.count(screen) && kScreens.count(screen) && d.isAnimating() && d.events().isEnabled() &&
            !d.isInTransition()) {
            // The first time on a screen: can the child get home from here?
            m_seen.insert(screen);
            goHome();
        }
    }
    bool popupShows() {
        eng::Scene* scene = director().getRunningScene();
        if (!scene || scene->getChildren().empty()) return false;
        for (eng::Node* n : scene->getChildren().front()->getChildren())
            if (n->className() == "Rate_Us_Popup_screen") return true;
        return false;
    }
    void frames(int n) {
        for (int i = 0; i < n && m_report.failure.empty(); ++i) frame();
    }

    void fail(const std::string& why) {
        if (m_report.failure.empty())
            m_report.failure = why + " (frame " + std::to_string(m_report.frames) + ", event " +
                               std::to_string(m_report.events) + ")";
    }

    // Folds what the game recorded into the digest and forgets it, so a long run stays small.
    void drain() {
        auto fold = [this](const std::string& s) {
            for (unsigned char c : s) m_report.digest = (m_report.digest ^ c) * 1099511628211ull;
            m_report.digest = (m_report.digest ^ 0xff) * 1099511628211ull;
        };
        for (const std::string& line : m_game->log().lines()) {
            if (line.rfind("Assert failed", 0) == 0) fail("the game asserted: " + line);
            fold(line);
        }
        for (const auto& call : m_game->host().calls()) fold("host " + call.method);
        for (const auto& call : m_game->audio().calls()) fold("audio " + call.op + " " + call.file);
        m_game->log().clear();
        m_game->host().clear();
        m_game->audio().clear();
    }

    // Input in window coordinates; each queued event is one event of the run.
    void queue(int kind, eng::Vec2 p, int pointer = 0) {
        eng::Vec2 pixel = director().getView()->designToFrame(p);
        if (kind == 0) director().queueTouchDown(pixel, pointer);
        else if (kind == 1) director().queueTouchMove(pixel, pointer);
        else director().queueTouchUp(pixel, pointer);
        ++m_report.events;
    }
    void backKey() {
        director().queueKey(eng::KeyCode::Back, true);
        director().queueKey(eng::KeyCode::Back, false);
        m_report.events += 2;
    }

    // Where a child's finger goes: mostly onto something on the screen, visible or not (the game
    // hit-tests hidden helpers too), sometimes onto a known button, sometimes anywhere.
    eng::Vec2 target() {
        int r = pick(10);
        if (r < 6) {
            collect();
            if (!m_nodes.empty()) {
                const Spot& s = m_nodes[static_cast<size_t>(pick(static_cast<int>(m_nodes.size())))];
                return {s.at.x + jitter(std::min(20.0f, s.reach)), s.at.y + jitter(std::min(20.0f, s.reach))};
            }
        }
        if (r < 9) {
            eng::Vec2 p = kHotSpots[pick(static_cast<int>(std::size(kHotSpots)))];
            return {p.x + jitter(10), p.y + jitter(10)};
        }
        return {static_cast<float>(pick(1100)) - 40, static_cast<float>(pick(840)) - 40};
    }
    struct Spot {
        eng::Vec2 at;
        float reach;
    };
    void collect() {
        eng::Scene* scene = director().getRunningScene();
        if (m_nodesFrame == m_report.frames && m_nodesScene == scene) return;
        m_nodesFrame = m_report.frames;
        m_nodesScene = scene;
        m_nodes.clear();
        if (!scene) return;
        std::vector<eng::Node*> stack(scene->getChildren().begin(), scene->getChildren().end());
        while (!stack.empty()) {
            eng::Node* n = stack.back();
            stack.pop_back();
            for (eng::Node* c : n->getChildren()) stack.push_back(c);
            eng::Size s = n->getContentSize();
            if (s.width <= 0 || s.height <= 0 || s.width > 2000 || s.height > 2000) continue;
            eng::Vec2 at = n->convertToWorldSpace({s.width / 2, s.height / 2});
            if (at.x < -50 || at.x > 1100 || at.y < -50 || at.y > 820) continue;
            m_nodes.push_back({at, std::min(s.width, s.height) / 2});
        }
    }

    void act() {
        ++m_report.actions;
        const int r = pick(100);
        if (r < 30) {  // a tap
            eng::Vec2 p = target();
            queue(0, p);
            frames(pick(4) == 0 ? 0 : 1 + pick(8));
            queue(2, p);
            frames(1);
        } else if (r < 55) {  // a drag or a scrub, through a few points
            std::vector<eng::Vec2> points{target(), target()};
            for (int k = pick(4); k > 0; --k) points.push_back(pick(2) ? target() : points[points.size() - 2]);
            queue(0, points[0]);
            frames(1);
            for (size_t i = 1; i < points.size(); ++i) {
                int steps = 1 + pick(25);
                for (int s = 1; s <= steps; ++s) {
                    float f = static_cast<float>(s) / static_cast<float>(steps);
                    eng::Vec2 a = points[i - 1], b = points[i];
                    queue(1, {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
                    frames(pick(3));
                }
            }
            queue(2, points.back());
            frames(1);
        } else if (r < 63) {  // fast taps, several within a frame or two
            for (int k = 2 + pick(6); k > 0; --k) {
                eng::Vec2 p = pick(2) ? target() : eng::Vec2{m_last.x + jitter(15), m_last.y + jitter(15)};
                m_last = p;
                queue(0, p);
                queue(2, p);
                frames(pick(3));
            }
            frames(1);
        } else if (r < 66) {  // a second finger while the first is down: the engine follows one
            eng::Vec2 a = target(), b = target();
            queue(0, a, 0);
            frames(1);
            queue(0, b, 1);
            queue(1, {b.x + 30, b.y}, 1);
            frames(1);
            queue(1, {a.x + 20, a.y - 10}, 0);
            queue(2, b, 1);
            frames(1 + pick(3));
            queue(2, {a.x + 20, a.y - 10}, 0);
            frames(1);
        } else if (r < 73) {  // the back key
            backKey();
            frames(pick(3) == 0 ? 0 : 1 + pick(40));
        } else if (r < 76) {  // away and back: taps meanwhile are lost
            m_game->app().onEnterBackground();
            ++m_report.events;
            for (int k = pick(4); k > 0; --k) {
                queue(0, target());
                frames(1);
                if (pick(2)) backKey();
            }
            frames(pick(30));
            m_game->app().onEnterForeground();
            ++m_report.events;
            frames(1);
        } else if (r < 78) {  // lifted outside the window, or a move with nothing down
            queue(1, target());
            queue(0, target());
            frames(1);
            queue(2, {-100 + jitter(50), 900 + jitter(50)});
            frames(1);
        } else {  // watching
            frames(pick(10) == 0 ? 60 + pick(180) : 1 + pick(40));
        }
        if (pick(400) == 0) goHome();
    }

    // Lets every transition, pause and fade in progress finish.
    void settle(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && m_report.failure.empty(); ++i) frame();
    }

    // Back presses until the main screen shows; every screen gets there in a few.
    void goHome() {
        if (m_homing || !director().isAnimating()) return;
        m_homing = true;
        ++m_report.homeTrips;
        const std::string from = m_game->screenClass();
        bool home = false;
        for (int tries = 0; tries < 8 && !home && m_report.failure.empty(); ++tries) {
            // Screens listen to the back key a second after they start.
            settle(1.2);
            if (m_game->screenClass() == "Main_Screen") {
                home = true;
                break;
            }
            backKey();
            frames(1);
        }
        settle(1.2);
        home = home || m_game->screenClass() == "Main_Screen";
        if (!home) fail("the main screen cannot be reached by back presses from " + from);
        m_homing = false;
    }

    std::unique_ptr<test::GameHarness> m_game;
    eng::Random m_dice;
    Report m_report;
    double m_offSince = -1;
    std::set<std::string> m_seen;
    bool m_homing = false;
    eng::Vec2 m_last{512, 384};
    std::vector<Spot> m_nodes;
    uint64_t m_nodesFrame = ~0ull;
    eng::Scene* m_nodesScene = nullptr;
#ifdef VX_MONKEY_DRAWS
    std::unique_ptr<eng::sdl::Video> m_video;
#endif
};

uint64_t eventsPerSeed(uint64_t fallback) {
    const char* v = std::getenv("VX_MONKEY_EVENTS");
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

void print(uint64_t seed, const Report& r, double seconds) {
    std::string screens;
    for (const auto& [name, frames] : r.screens) screens += " " + name;
    auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    std::printf("monkey seed %llu: %llu events (%llu actions), %llu frames (%.0f s of game time), %llu draws, "
                "%llu trips home, %llu frames with the rate popup, %zu screens reached:%s; longest input-off "
                "stretch %.3f s (%s); %.1f s\n",
                u(seed), u(r.events), u(r.actions), u(r.frames), static_cast<double>(r.frames) / 60, u(r.draws),
                u(r.homeTrips), u(r.popupFrames), r.screens.size(), screens.c_str(), r.longestInputOff,
                r.longestInputOffOn.c_str(), seconds);
}

// 100,000 events over four seeds: from a first launch, with every level open, and twice with the
// rate popup guarding level 4 as well.
TEST(Monkey, LongRandomPlayKeepsEveryInvariant) {
    const uint64_t perSeed = eventsPerSeed(25000);
    std::set<std::string> reached;
    uint64_t popupFrames = 0;
    const Start starts[] = {Start::FirstLaunch, Start::AllOpenRateLocked, Start::AllOpen, Start::AllOpenRateLocked};
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto start = std::chrono::steady_clock::now();
        Report r = Monkey(seed, starts[seed - 1]).play(perSeed);
        popupFrames += r.popupFrames;
        print(seed, r, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        EXPECT_EQ(r.failure, "");
        EXPECT_LE(r.longestInputOff, kMaxInputOff);
        for (const auto& [name, frames] : r.screens) reached.insert(name);
    }
    // The fingers must get well past the title screen for the run to mean anything.
    for (const char* screen : {"Main_Screen", "Level_Screen", "Level_1_Bath_view", "Level_4_Eatting_View",
                               "Level_7_Dressup_Sleeping_view"})
        EXPECT_TRUE(reached.count(screen)) << screen;
    EXPECT_GT(popupFrames, 0u);
}

TEST(Monkey, SameSeedSamePlay) {
    Report a = Monkey(11, Start::AllOpenRateLocked).play(6000);
    Report b = Monkey(11, Start::AllOpenRateLocked).play(6000);
    EXPECT_EQ(a.failure, "");
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.finalScreen, b.finalScreen);
    EXPECT_EQ(a.finalStore, b.finalStore);
    EXPECT_EQ(a.digest, b.digest) << "the log, host calls or sounds differ";
    EXPECT_EQ(a.screens, b.screens);
    // A different seed is a different game.
    EXPECT_NE(Monkey(12, Start::AllOpenRateLocked).play(6000).digest, a.digest);
}

}  // namespace
