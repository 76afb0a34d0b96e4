// Android's side of the one SDL program: the APK's assets, the app's internal storage, the
// device's locales, logcat, host calls through JNI on the activity, and the whole screen in
// landscape with the back key kept for the game.
#include <SDL.h>
#include <SDL_system.h>
#include <android/log.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/HostMethods.h"
#include "host/Platform.h"
#include "host/android/JniHostBridge.h"

namespace {

// Log lines to logcat, tagged with the app's name.
class LogcatLog : public eng::LogSink {
public:
    void write(const std::string& line) override {
        __android_log_write(ANDROID_LOG_INFO, "vexlomir", line.c_str());
    }
};

// What answers when the activity cannot be reached: every method is missing, so each call gets
// the engine's "not found" line and the game goes on.
class NoActivity : public eng::HostBridge {
public:
    bool callStatic(const std::string&, const std::string&, const std::string&) override { return false; }
};

class AndroidPlatform : public host::Platform {
public:
    desktop::Defaults defaults() override {
        desktop::Defaults d;
        // Relative names: SDL's file streams read them from the APK's assets.
        d.assetFolder = "";
        d.appFolder = host::appFolder;
        d.locales = host::preferredLocales();
        // No older store to keep using: holdsStore stays null.
        return d;
    }

    eng::LogSink& log(const desktop::Options&) override { return m_log; }

    eng::HostBridge& bridge(const desktop::Options&, std::function<void()>) override {
        // This is SDL's main thread, started from Java: the activity and its class loader are
        // reachable here, and the ids looked up now serve every later call.
        auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
        auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
        if (env && activity) {
            jobject loader = nullptr;
            jclass cls = env->GetObjectClass(activity);
            jmethodID getLoader = env->GetMethodID(cls, "getClassLoader", "()Ljava/lang/ClassLoader;");
            if (getLoader) loader = env->CallObjectMethod(activity, getLoader);
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
                loader = nullptr;
            }
            if (loader) {
                m_bridge = host::JniHostBridge::create(
                    env, loader, host::kActivityClass,
                    {std::begin(host::kHostMethods), std::end(host::kHostMethods)});
                env->DeleteLocalRef(loader);
            }
            env->DeleteLocalRef(cls);
            env->DeleteLocalRef(activity);
        }
        if (m_bridge) return *m_bridge;
        eng::log("host bridge: the activity cannot be reached; host calls will not be answered");
        return m_none;
    }

    void beforeVideo() override {
        // The game answers the back key itself (the exit dialog on the first screens).
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    }

    void window(eng::sdl::Video::WindowOptions& options) override {
        // The device's whole screen is the frame the game adapts to.
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            int w = std::max(mode.w, mode.h), h = std::min(mode.w, mode.h);
            options.frame = eng::Size(static_cast<float>(w), static_cast<float>(h));
        }
        options.fullscreen = true;
        // Packed with the assets; SDL reads it from the APK.
        options.font = "DejaVuSans.ttf";
    }

private:
    LogcatLog m_log;
    NoActivity m_none;
    std::unique_ptr<host::JniHostBridge> m_bridge;
};

}  // namespace

std::unique_ptr<host::Platform> host::makePlatform() {
    return std::make_unique<AndroidPlatform>();
}
