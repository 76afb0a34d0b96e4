#include "desktop/Host.h"

#include <SDL.h>

#include <cstdio>

namespace desktop {

bool DesktopHost::knows(const std::string& method) {
    for (const char* m : {"showFullAd", "showChartboost_FULLAD", "displayVideoAds", "extiDialog", "rateUs",
                          "moreGames", "shareApp"})
        if (method == m) return true;
    return false;
}

bool DesktopHost::callStatic(const std::string& classPath, const std::string& method,
                             const std::string& signature) {
    if (!knows(method)) return false;
    ++m_calls[method];
    eng::log("host: %s", method.c_str());
    if (method != "extiDialog" || !m_window) return true;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
    };
    SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, m_window, "Vexlomir", "Leave the game?",
                           SDL_arraysize(buttons),     buttons,  nullptr};
    int chosen = 0;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        eng::log("host: the exit dialog could not be shown (%s)", SDL_GetError());
        return true;
    }
    if (chosen == 1 && m_quit) m_quit();
    return true;
}

int DesktopHost::calls(const std::string& method) const {
    auto it = m_calls.find(method);
    return it == m_calls.end() ? 0 : it->second;
}

void StderrLog::write(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace desktop
