package org.vexlomir.babycare;

// An activity from before the game asked for other games: no moreGames, and an exit dialog that
// fails.
public final class OldActivity {
    public static void rateUs() { AppActivity.rateUs(); }
    public static void shareApp() { AppActivity.shareApp(); }
    public static void extiDialog() { throw new IllegalStateException("no window to show the dialog in"); }
    // Not a host method: it takes an argument.
    public static void moreGames(int page) { AppActivity.moreGames(); }
}
