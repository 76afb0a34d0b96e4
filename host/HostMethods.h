// The host calls the game makes: static, argument-less methods of the app's activity. The Java
// activity (android/) and the desktop host each answer all of them.
#pragma once

namespace host {

// The activity's class path, as JNI names it.
inline constexpr const char* kActivityClass = "org/vexlomir/babycare/AppActivity";
// Every method's signature.
inline constexpr const char* kHostSignature = "()V";
// The seven methods: three advert hooks, the exit dialog, and the three ways out to the store.
inline constexpr const char* kHostMethods[] = {
    "showFullAd", "showChartboost_FULLAD", "displayVideoAds", "extiDialog", "rateUs", "moreGames",
    "shareApp"};

}  // namespace host
