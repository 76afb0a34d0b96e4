// Fire-and-forget calls into the host activity: adverts, rating, sharing, more games, exit dialog.
#pragma once

class AdmobHelper {
public:
    AdmobHelper() = delete;
    // Full-screen advert (level screen).
    static void showAdFullScreen();
    // The other full-screen advert network (main screen).
    static void SHOW_CHARTBOOST_FULLSCREEN();
    // Rewarded video (main screen's video button).
    static void showVideo();
    // The host's "leave the game?" dialog.
    static void exitDialog();
    // The store's rating page.
    static void rateUs();
    // The store's more-games page.
    static void moreGames();
    // The share sheet.
    static void shareApp();
};
