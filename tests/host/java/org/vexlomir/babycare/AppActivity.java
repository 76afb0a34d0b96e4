package org.vexlomir.babycare;

// Stands in for the app's activity in the bridge's tests: each host method notes its name and the
// thread that called it.
public final class AppActivity {
    private static final StringBuilder calls = new StringBuilder();

    private static synchronized void note(String method) {
        if (calls.length() > 0) calls.append(',');
        calls.append(method).append('@').append(Thread.currentThread().getName());
    }

    // The calls so far, "method@thread" joined by commas; forgets them.
    public static synchronized String takeCalls() {
        String out = calls.toString();
        calls.setLength(0);
        return out;
    }

    public static void showFullAd() { note("showFullAd"); }
    public static void showChartboost_FULLAD() { note("showChartboost_FULLAD"); }
    public static void displayVideoAds() { note("displayVideoAds"); }
    public static void extiDialog() { note("extiDialog"); }
    public static void rateUs() { note("rateUs"); }
    public static void moreGames() { note("moreGames"); }
    public static void shareApp() { note("shareApp"); }
}
