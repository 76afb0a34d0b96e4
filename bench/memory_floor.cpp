// What a window costs in resident memory before the game adds anything: SDL's accelerated renderer
// in a 1024 x 768 window, with one window-sized target texture (the game's still layer and wipe
// use one) and as many 768 x 1024 pictures as asked (four hold 12 MiB, the most textures the
// window demo keeps), drawn for two seconds' worth of frames, some blended and some not, through
// the target and straight, as the game draws. It prints the peak resident memory, to hold the
// game's own peak against:
//   xvfb-run -a -s '-screen 0 1280x1024x24' env LP_NUM_THREADS=1 build/bench/memory_floor [--pictures N]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sdl/FrameStats.h"

namespace {

constexpr int kWindowW = 1024, kWindowH = 768;
constexpr int kPictureW = 768, kPictureH = 1024;
constexpr int kFrames = 120;

double mib(size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    int pictures = 4;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
            pictures = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: memory_floor [--pictures N]\n");
            return 2;
        }
    }
    if (pictures < 0 || pictures > 64) {
        std::fprintf(stderr, "memory_floor: --pictures takes 0 to 64\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "memory_floor: no video (%s)\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("memory floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          kWindowW, kWindowH, 0);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
               : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "memory_floor: no accelerated renderer (%s)\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    const size_t windowOnly = eng::sdl::FrameStats::peakResidentBytes();
    SDL_Texture* target =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kWindowW, kWindowH);
    std::vector<SDL_Texture*> textures;
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kPictureW) * kPictureH * 4, 0x80);
        for (int i = 0; i < pictures; ++i) {
            SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                               kPictureW, kPictureH);
            if (!t) break;
            SDL_UpdateTexture(t, nullptr, pixels.data(), kPictureW * 4);
            SDL_SetTextureBlendMode(t, i % 2 == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            textures.push_back(t);
        }
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        // Every other frame draws the pictures into the target first, as a still layer is made.
        const bool throughTarget = target && frame % 2 == 0;
        SDL_SetRenderTarget(renderer, throughTarget ? target : nullptr);
        SDL_RenderClear(renderer);
        for (SDL_Texture* t : textures) SDL_RenderCopy(renderer, t, nullptr, nullptr);
        if (throughTarget) {
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderCopy(renderer, target, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer);
        SDL_PumpEvents();
    }
    const size_t peak = eng::sdl::FrameStats::peakResidentBytes();
    std::printf(
        "memory floor: peak resident %.1f MiB (%.1f MB) with a window-sized target and %zu pictures of "
        "%d x %d (%.1f MiB); %.1f MiB once the renderer was made\n",
        mib(peak), static_cast<double>(peak) / 1e6, textures.size(), kPictureW, kPictureH,
        mib(textures.size() * static_cast<size_t>(kPictureW) * kPictureH * 4), mib(windowOnly));
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    if (target) SDL_DestroyTexture(target);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
