// The desktop's side of the one SDL program: the generated pack, SDL's app folder (or the store
// the first versions kept), the locales, the terminal or a log file, and the desktop host with its
// message boxes.
#include <SDL.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "desktop/Host.h"
#include "host/Platform.h"

#ifndef VX_ASSET_DIR
#define VX_ASSET_DIR ""
#endif

namespace {

std::string accountHome() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

bool holdsStore(const std::string& folder) {
    // The store's own file names (engine/Settings.h): the current file and the previous good one.
    std::error_code ec;
    namespace fs = std::filesystem;
    return fs::exists(fs::path(folder) / "settings.txt", ec) ||
           fs::exists(fs::path(folder) / "settings.prev", ec);
}

class DesktopPlatform : public host::Platform {
public:
    desktop::Defaults defaults() override {
        desktop::Defaults d;
        d.assetFolder = VX_ASSET_DIR;
        d.home = accountHome();
        d.appFolder = host::appFolder;
        d.locales = host::preferredLocales();
        d.holdsStore = holdsStore;
        return d;
    }

    eng::LogSink& log(const desktop::Options& opt) override {
        if (!opt.quiet) return m_stderr;
        std::string path = (std::filesystem::path(opt.dataFolder) / "vexlomir.log").string();
        std::error_code ec;
        std::filesystem::create_directories(opt.dataFolder, ec);
        if (m_file.open(path)) return m_file;
        std::fprintf(stderr, "vexlomir: cannot write the log file %s; logging to the terminal\n",
                     path.c_str());
        return m_stderr;
    }

    void flushLog() override { m_file.flush(); }

    eng::HostBridge& bridge(const desktop::Options& opt, std::function<void()> quit) override {
        uint64_t seed = opt.seedGiven || opt.headless ? opt.seed : static_cast<uint64_t>(std::time(nullptr));
        m_host.emplace(nullptr, std::move(quit), opt.language, seed);
        return *m_host;
    }

    void setWindow(SDL_Window* window) override {
        if (window)
            m_dialogs.emplace(window);
        else
            m_dialogs.reset();
        if (m_host) m_host->setDialogs(m_dialogs ? &*m_dialogs : nullptr);
    }

private:
    desktop::StderrLog m_stderr;
    desktop::FileLog m_file;
    std::optional<desktop::DesktopHost> m_host;
    std::optional<desktop::SdlDialogs> m_dialogs;
};

}  // namespace

std::unique_ptr<host::Platform> host::makePlatform() {
    return std::make_unique<DesktopPlatform>();
}
