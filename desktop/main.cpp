// The program the desktop and the Android app both run: flags, the script, then the game on the
// host this build is for (host/Platform.h). On Android SDL calls this as SDL_main.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "desktop/CheckAssets.h"
#include "desktop/Options.h"
#include "desktop/Script.h"
#include "host/Platform.h"

namespace {

// Exit statuses: a bad command line or script.
constexpr int kExitUsage = 2;

int run(const desktop::Options& opt, host::Platform& platform) {
    std::vector<desktop::ScriptCommand> commands;
    if (!opt.script.empty()) {
        std::string error;
        if (!desktop::readScript(opt.script, commands, error)) {
            std::fprintf(stderr, "vexlomir: %s\n", error.c_str());
            return kExitUsage;
        }
    }
    return host::runGame(opt, commands, platform);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::unique_ptr<host::Platform> platform = host::makePlatform();
    desktop::Options opt;
    std::string error;
    if (!desktop::parseOptions(
            args, [](const char* n) { return std::getenv(n); }, platform->defaults(), opt, error)) {
        std::fprintf(stderr, "vexlomir: %s\n%s", error.c_str(), desktop::usage().c_str());
        return kExitUsage;
    }
    if (opt.help) {
        std::fputs(desktop::usage().c_str(), stdout);
        return 0;
    }
    if (std::string problem = desktop::assetFolderProblem(opt.assetFolders); !problem.empty()) {
        std::fprintf(stderr, "vexlomir: %s\n", problem.c_str());
        return kExitUsage;
    }
    if (opt.checkAssets) return desktop::checkAssets(opt.assetSearchOrder(), std::cout) ? 0 : 1;
    int status = run(opt, *platform);
    platform.reset();
    SDL_Quit();
    return status;
}
