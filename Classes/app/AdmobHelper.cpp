/*
 * Forwards each request to a static method of the host activity through one shared helper; no
 * result comes back, so a caller cannot tell whether an advert or page appeared.
 */
#include "app/AdmobHelper.h"

#include "app/GameState.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace {
// Every host method is static, takes nothing and returns nothing.
void callHost(const char* method) { eng::callHostStatic(AppActivityClassName, method, "()V"); }
}  // namespace

void AdmobHelper::showAdFullScreen() {
    callHost("showFullAd");
    eng::log("Android full screen called");
}

void AdmobHelper::SHOW_CHARTBOOST_FULLSCREEN() {
    callHost("showChartboost_FULLAD");
    eng::log("CHARTBOOST FULLAD CALLED");
}

void AdmobHelper::showVideo() {
    callHost("displayVideoAds");
    eng::log("showVideo");
}

// The string is the name looked up in the host class, so its spelling must match the host's
// method.
void AdmobHelper::exitDialog() { callHost("extiDialog"); }

void AdmobHelper::rateUs() { callHost("rateUs"); }

void AdmobHelper::moreGames() { callHost("moreGames"); }

void AdmobHelper::shareApp() { callHost("shareApp"); }
