// Scene changes as the game makes them, measured against the screens around them: the level screen
// and each activity by turns, each shown for a while and then left through the one-second clockwise
// wipe the game uses. Every frame runs the game by one frame (1/60 s) and is drawn and shown at
// once, so the figures do not hang on a script's timing or on a child's taps. The frame report's
// lines at the end say how the worst frame of each change compares with the median frame of the
// screens around it.
//   xvfb-run -a -s '-screen 0 1280x1024x24' env LP_NUM_THREADS=1 build/bench/wipe_bench [--rounds N]
//   (further flags: --stay SECONDS, how long each screen shows after its wipe; --frame WxH)
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "activities/Level_1_Bath_view.h"
#include "activities/Level_2_Care_view.h"
#include "activities/Level_3_Dressup_View.h"
#include "activities/Level_4_Eatting_View.h"
#include "activities/Level_5_PlayGround_view.h"
#include "activities/Level_6_Cleaning_view.h"
#include "activities/Level_7_Dressup_Sleeping_view.h"
#include "engine/sdl/FrameStats.h"
#include "engine/sdl/Video.h"
#include "harness/GameHarness.h"
#include "screens/Level_Screen.h"

namespace {

constexpr float kWipeSeconds = 1.0f;  // the game's own wipe between the level screen and an activity

int usage() {
    std::fprintf(stderr, "usage: wipe_bench [--rounds N] [--stay SECONDS] [--frame WxH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 1, width = 1024, height = 768;
    double stay = 2.0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (a == "--stay" && i + 1 < argc) {
            stay = std::atof(argv[++i]);
        } else if (a == "--frame" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return usage();
        } else {
            return usage();
        }
    }
    if (rounds < 1 || !(stay > 0) || width < 1 || height < 1) return usage();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "wipe_bench: no video (%s)\n", SDL_GetError());
        return 1;
    }
    {
        test::GameHarness::Options o;
        o.frame = {static_cast<float>(width), static_cast<float>(height)};
        test::GameHarness game(o);
        eng::sdl::Video::WindowOptions wo;
        wo.frame = o.frame;
        std::unique_ptr<eng::sdl::Video> video = eng::sdl::Video::openWindow(wo, game.director().pictures());
        if (!video) {
            std::fprintf(stderr, "wipe_bench: nothing to draw on\n");
            return 1;
        }
        // Measured as fast as it goes.
        SDL_RenderSetVSync(SDL_GetRenderer(video->window()), 0);
        eng::sdl::FrameReport report(true);
        eng::Director& director = game.director();
        auto frame = [&] {
            report.frameBegin();
            game.frames(1);
            video->draw(director.drawList(), *director.getView());
            video->present();
            report.frameEnd(director, video->renderer(), video->drewLastFrame());
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            // As the game's loop does: a frame held back for pictures still decoding leaves the core
            // to the decoding threads for a moment.
            if (!video->drewLastFrame()) SDL_Delay(1);
        };
        auto show = [&](double seconds) {
            for (int i = 0; i < static_cast<int>(seconds * 60); ++i) frame();
        };
        auto wipeTo = [&](eng::Scene* scene) {
            director.replaceScene(eng::Transition::radialWipe(kWipeSeconds, scene));
            show(kWipeSeconds + stay);
        };
        const std::vector<std::function<eng::Scene*()>> activities = {
            Level_1_Bath_view::createScene,
            Level_2_Care_view::createScene,
            Level_3_Dressup_View::createScene,
            Level_4_Eatting_View::createScene,
            Level_5_PlayGround_view::createScene,
            Level_6_Cleaning_view::createScene,
            Level_7_Dressup_Sleeping_view::createScene};
        director.replaceScene(Level_Screen::createScene());
        show(stay);
        for (int r = 0; r < rounds; ++r) {
            for (const auto& make : activities) {
                wipeTo(make());
                wipeTo(Level_Screen::createScene());
            }
        }
        report.finish();
        const eng::sdl::TextureCache& t = video->textures();
        std::printf("textures: at most %.1f MiB resident\n", double(t.peakResidentBytes()) / (1 << 20));
        video.reset();
    }
    SDL_Quit();
    return 0;
}
