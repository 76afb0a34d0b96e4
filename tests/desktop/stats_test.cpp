// The frame figures: rate, median and tail of frame times, the longest frame and its scene, the
// whole run's figures, and the line they are written as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sdl/FrameStats.h"

using eng::sdl::FrameStats;

namespace {

// Runs frames of the given lengths (ms) back to back from time 0, each in the named scene.
double play(FrameStats& s, const std::vector<double>& ms, const char* scene = "A", double start = 0) {
    double t = start;
    for (double m : ms) {
        s.frameBegin(t);
        t += m / 1000;
        s.frameEnd(t, scene, {3, 40, 1 << 20});
    }
    return t;
}

TEST(FrameStats, ASecondsFiguresComeFromItsFrames) {
    struct Row {
        const char* what;
        std::vector<double> ms;
        double median, p95, p99, longest;
    };
    std::vector<double> steps;
    for (int i = 1; i <= 100; ++i) steps.push_back(i);
    std::vector<double> steady(99, 10.0);
    steady.push_back(50);
    const Row rows[] = {
        {"1 to 100 ms", steps, 50, 95, 99, 100},
        {"steady with one long frame", steady, 10, 10, 10, 50},
        {"one frame", {7}, 7, 7, 7, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FrameStats s;
        double end = play(s, r.ms);
        const FrameStats::Summary& sum = s.takeSecond(end);
        EXPECT_EQ(sum.frames, r.ms.size());
        EXPECT_NEAR(sum.medianMs, r.median, 1e-3);
        EXPECT_NEAR(sum.p95Ms, r.p95, 1e-3);
        EXPECT_NEAR(sum.p99Ms, r.p99, 1e-3);
        EXPECT_NEAR(sum.longestMs, r.longest, 1e-3);
        EXPECT_NEAR(sum.fps, static_cast<double>(r.ms.size()) / end, 1e-6);
        EXPECT_EQ(sum.last.drawCalls, 3u);
        EXPECT_EQ(sum.last.quads, 40u);
    }
}

TEST(FrameStats, EachSecondStartsAfreshAndTheWholeRunKeepsEverything) {
    FrameStats s;
    EXPECT_FALSE(s.reportDue(0));
    // A second of 60 frames in the bath, one of them long, then a second of 100 frames elsewhere.
    std::vector<double> first(59, 16.0);
    first.insert(first.begin() + 30, 40.0);
    double t = play(s, first, "Level_1_Bath_view");
    EXPECT_FALSE(s.reportDue(t - 0.01));
    t = 1.0;
    EXPECT_TRUE(s.reportDue(t));
    const FrameStats::Summary& one = s.takeSecond(t);
    EXPECT_EQ(one.frames, 60u);
    EXPECT_NEAR(one.fps, 60, 1e-6);
    EXPECT_EQ(one.longestScene, "Level_1_Bath_view");
    t = play(s, std::vector<double>(100, 10.0), "Main_Screen", t);
    const FrameStats::Summary& two = s.takeSecond(t);
    EXPECT_EQ(two.frames, 100u);
    EXPECT_NEAR(two.longestMs, 10, 1e-3);
    EXPECT_EQ(two.longestScene, "Main_Screen");

    const FrameStats::Summary& whole = s.whole();
    EXPECT_EQ(whole.frames, 160u);
    EXPECT_NEAR(whole.longestMs, 40, 1e-3);
    EXPECT_EQ(whole.longestScene, "Level_1_Bath_view");
    EXPECT_NEAR(whole.medianMs, 10, 0.1) << "within a percent";
    EXPECT_NEAR(whole.p95Ms, 16, 0.16);
    EXPECT_NEAR(whole.fps, 160 / t, 1e-6);
}

TEST(FrameStats, SceneChangesAreMeasuredAgainstTheFramesOutsideThem) {
    using Change = FrameStats::Change;
    struct Frame {
        double ms;
        const char* scene;
        Change change;
    };
    // Steady 10 ms frames; a wipe into the levels with a 25 ms frame, then a plain change into
    // the bath whose one frame is 18 ms, then a back-to-back pair of changes.
    const Change N = Change::None, S = Change::Starts, C = Change::Continues;
    const std::vector<Frame> frames = {
        {10, "Main_Screen", N},  {10, "Main_Screen", N},  {9, "Main_Screen", N},   {12, "Level_Screen", S},
        {25, "Level_Screen", C}, {14, "Level_Screen", C}, {11, "Level_Screen", C}, {10, "Level_Screen", N},
        {11, "Level_Screen", N}, {18, "Bath", S},         {10, "Bath", N},         {10, "Bath", N},
        {15, "Level_Screen", S}, {16, "Care", S},         {12, "Care", C},         {10, "Care", N},
    };
    FrameStats s;
    double t = 0;
    for (const Frame& f : frames) {
        s.frameBegin(t);
        t += f.ms / 1000;
        s.frameEnd(t, f.scene, {}, f.change);
    }
    const auto& changes = s.sceneChanges();
    ASSERT_EQ(changes.size(), 4u);
    const struct {
        const char* scene;
        size_t frames;
        double worst;
    } want[] = {{"Level_Screen", 4, 25}, {"Bath", 1, 18}, {"Level_Screen", 1, 15}, {"Care", 2, 16}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].scene, want[i].scene);
        EXPECT_EQ(changes[i].frames, want[i].frames);
        EXPECT_NEAR(changes[i].worstMs, want[i].worst, 1e-3);
    }
    // Outside: 10 10 9 10 11 10 10 10, median 10; the changes' frames do not move it.
    const FrameStats::Summary& whole = s.whole();
    EXPECT_EQ(whole.sceneChanges, 4u);
    EXPECT_NEAR(whole.outsideMedianMs, 10, 0.1);
    EXPECT_NEAR(whole.worstChangeMs, 25, 1e-3);
    EXPECT_EQ(whole.worstChangeScene, "Level_Screen");
    EXPECT_NEAR(whole.worstChangeRatio, 2.5, 0.03);
    EXPECT_EQ(whole.changesOverTwice, 1u) << "only the 25 ms frame is over 20 ms";
    EXPECT_NEAR(whole.medianMs, 11, 0.12) << "the run's own median counts every frame";
    // The second's line carries the run's changes so far; the closing line the whole story.
    std::string line;
    FrameStats::format(s.takeSecond(t), "stats", line);
    EXPECT_NE(line.find("scene changes 4, worst 25.00 ms (Level_Screen, 2.5"), std::string::npos) << line;
    FrameStats::formatChanges(whole, "stats, scene changes", line);
    EXPECT_EQ(line.rfind("stats, scene changes: 4, worst frame 25.00 ms entering Level_Screen, 2.5", 0), 0u) << line;
    EXPECT_NE(line.find("1 with a frame over twice"), std::string::npos) << line;

    // The screens around each: the outside frames before it and after it, up to the next change.
    const size_t after[] = {2, 2, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].after, after[i]);
        EXPECT_NEAR(changes[i].aroundMedianMs(), 10, 1e-3);
    }
    EXPECT_NEAR(changes[0].aroundRatio(), 2.5, 1e-3);

    // Before any frame outside a change there is nothing to measure against.
    FrameStats only;
    only.frameBegin(0);
    only.frameEnd(0.02, "Bath", {}, S);
    EXPECT_EQ(only.whole().worstChangeRatio, 0);
    EXPECT_EQ(only.whole().changesOverTwice, 0u);
}

TEST(FrameStats, TheLineNamesEveryFigure) {
    FrameStats s;
    double t = play(s, {10, 12, 30}, "Level_2_Care_view");
    std::string line;
    FrameStats::format(s.takeSecond(t), "stats", line);
    for (const char* part : {"stats: ", " fps", "ms median", "p95", "p99", "longest 30.00 ms (Level_2_Care_view)",
                             "3 draw calls", "40 quads", "textures 1.0 MiB", "resident", "peak"})
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    EXPECT_EQ(line.find("held"), std::string::npos) << "named only when a frame was held: " << line;
    // Frames held while their pictures decode are counted, in their second and in the whole run.
    for (int i = 0; i < 2; ++i) {
        s.frameBegin(t);
        t += 0.001;
        s.frameEnd(t, "Loading_Screen", {0, 0, 0, true});
    }
    FrameStats::format(s.takeSecond(t), "stats", line);
    EXPECT_NE(line.find("; 2 of the frames held for pictures"), std::string::npos) << line;
    EXPECT_EQ(s.takeSecond(t).heldFrames, 0u) << "the next second starts afresh";
    EXPECT_EQ(s.whole().heldFrames, 2u);
    EXPECT_GT(FrameStats::residentBytes(), 0u);
    EXPECT_GE(FrameStats::peakResidentBytes(), FrameStats::residentBytes() / 2);
}

}  // namespace

TEST(FrameStats, EachSceneChangeIsAlsoMeasuredAgainstTheScreensAroundIt) {
    using Change = FrameStats::Change;
    // A light main screen, a heavy bath, a light level screen: the change out of the bath has a
    // 30 ms frame, three times the run's median but 1.5 times the bath's and the levels' frames.
    FrameStats s;
    double t = 0;
    auto frames = [&](int n, double ms, const char* scene, Change change = Change::None) {
        for (int i = 0; i < n; ++i) {
            s.frameBegin(t);
            t += ms / 1000;
            s.frameEnd(t, scene, {}, change);
        }
    };
    frames(200, 10, "Main_Screen");
    frames(1, 12, "Bath", Change::Starts);
    frames(200, 20, "Bath");
    frames(1, 30, "Level_Screen", Change::Starts);
    frames(100, 10, "Level_Screen");
    const auto& changes = s.sceneChanges();
    ASSERT_EQ(changes.size(), 2u);
    // Into the bath: 120 main-screen frames before, the bath's first 120 after.
    EXPECT_EQ(changes[0].around.size(), 2 * FrameStats::kAround);
    EXPECT_NEAR(changes[0].aroundMedianMs(), 10, 1e-3);
    // Out of it: the bath's last 120 and the level screen's 100.
    EXPECT_EQ(changes[1].around.size(), FrameStats::kAround + 100);
    EXPECT_NEAR(changes[1].aroundMedianMs(), 20, 1e-3);
    const FrameStats::Summary& whole = s.whole();
    EXPECT_NEAR(whole.worstChangeRatio, 3, 0.05);
    EXPECT_EQ(whole.changesOverTwice, 1u);
    EXPECT_NEAR(whole.worstAroundRatio, 1.5, 1e-3);
    EXPECT_EQ(whole.worstAroundScene, "Level_Screen");
    EXPECT_EQ(whole.changesOverTwiceAround, 0u);
    std::string line;
    FrameStats::formatChanges(whole, "stats, scene changes", line);
    EXPECT_NE(line.find("around each, the worst is 1.50x (entering Level_Screen), 0 over twice"), std::string::npos)
        << line;
}
