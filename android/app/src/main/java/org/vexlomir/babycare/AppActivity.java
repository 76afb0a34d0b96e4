package org.vexlomir.babycare;

import android.app.AlertDialog;
import android.content.ActivityNotFoundException;
import android.content.Intent;
import android.net.Uri;
import android.os.Bundle;
import android.os.SystemClock;
import android.text.InputType;
import android.util.Log;
import android.widget.EditText;
import android.widget.Toast;
import java.util.Locale;
import java.util.Random;
import org.libsdl.app.SDLActivity;

/**
 * The app's activity: SDL's activity running the game's native library (libmain.so), and the
 * seven static methods the game calls through JNI. They are called on the game's thread, so each
 * one hands its work to the UI thread and returns at once.
 *
 * The store's rules for apps for children live here, not in the game: the store page, the other
 * games, sharing and leaving the game open nothing until a grown-up answers the gate's question;
 * the dialogs speak the device's language; the advert methods only log, since no advert library
 * is built in.
 */
public class AppActivity extends SDLActivity {
    private static final String TAG = "vexlomir";
    private static final String MORE_GAMES_PUBLISHER = "Vexlomir";

    // The activity the static calls act on; null while there is none.
    private static volatile AppActivity running;

    private final GrownUpGate gate = new GrownUpGate(new Random(), SystemClock::elapsedRealtime);
    // The host's dialog on screen, if any: a second request while one shows is not stacked on it.
    private AlertDialog dialog;

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_image", "SDL2_mixer", "SDL2_ttf", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        running = this;
    }

    @Override
    protected void onDestroy() {
        if (running == this) running = null;
        super.onDestroy();
    }

    // The advert hooks: where an advert library would show its adverts.
    public static void showFullAd() {
        Log.i(TAG, "showFullAd: no advert library is built in; nothing is shown");
    }

    public static void showChartboost_FULLAD() {
        Log.i(TAG, "showChartboost_FULLAD: no advert library is built in; nothing is shown");
    }

    public static void displayVideoAds() {
        Log.i(TAG, "displayVideoAds: no advert library is built in; nothing is shown");
    }

    // The back key on the first screens: asks whether to leave; "yes" asks a grown-up first.
    public static void extiDialog() {
        onUiThread(AppActivity::askToLeave);
    }

    // The app's page in the store, behind the gate.
    public static void rateUs() {
        onUiThread(a -> a.afterGrownUp(AppActivity::openStorePage));
    }

    // The publisher's other games in the store, behind the gate.
    public static void moreGames() {
        onUiThread(a -> a.afterGrownUp(AppActivity::openMoreGames));
    }

    // The system's share sheet with the store link, behind the gate.
    public static void shareApp() {
        onUiThread(a -> a.afterGrownUp(AppActivity::shareLink));
    }

    private interface Step {
        void run(AppActivity activity);
    }

    private static void onUiThread(Step step) {
        AppActivity a = running;
        if (a == null || a.isFinishing()) return;
        a.runOnUiThread(() -> step.run(a));
    }

    private HostTexts texts() {
        return HostTexts.forLanguage(Locale.getDefault().getLanguage());
    }

    private boolean dialogShowing() {
        return dialog != null && dialog.isShowing();
    }

    private void askToLeave() {
        if (dialogShowing()) return;
        HostTexts t = texts();
        dialog = new AlertDialog.Builder(this)
                .setMessage(t.leaveQuestion)
                .setNegativeButton(t.no, null)
                .setPositiveButton(t.yes, (d, which) -> {
                    dialog = null;  // this one closes as the question opens
                    afterGrownUp(AppActivity::finish);
                })
                .show();
    }

    // Asks the gate's question; runs `then` only when a grown-up answered it.
    private void afterGrownUp(Step then) {
        if (dialogShowing()) return;
        HostTexts t = texts();
        if (gate.isClosed()) {
            Toast.makeText(this, t.closed, Toast.LENGTH_LONG).show();
            return;
        }
        GrownUpGate.Question question = gate.ask();
        EditText answer = new EditText(this);
        answer.setInputType(InputType.TYPE_CLASS_NUMBER);
        dialog = new AlertDialog.Builder(this)
                .setTitle(t.gateTitle)
                .setMessage(t.question(question.left, question.right))
                .setView(answer)
                .setNegativeButton(t.cancel, null)
                .setPositiveButton(t.ok, (d, which) -> {
                    dialog = null;
                    switch (gate.answer(question, answer.getText().toString())) {
                        case PASSED:
                            then.run(this);
                            break;
                        case WRONG:
                            Toast.makeText(this, gate.isClosed() ? t.closed : t.wrong, Toast.LENGTH_SHORT).show();
                            break;
                        case CLOSED:
                            Toast.makeText(this, t.closed, Toast.LENGTH_LONG).show();
                            break;
                    }
                })
                .show();
    }

    private void openStorePage() {
        open("market://details?id=" + getPackageName(),
             "https://play.google.com/store/apps/details?id=" + getPackageName());
    }

    private void openMoreGames() {
        open("market://search?q=pub:" + Uri.encode(MORE_GAMES_PUBLISHER),
             "https://play.google.com/store/apps/developer?id=" + Uri.encode(MORE_GAMES_PUBLISHER));
    }

    private void shareLink() {
        Intent send = new Intent(Intent.ACTION_SEND);
        send.setType("text/plain");
        send.putExtra(Intent.EXTRA_TEXT,
                      texts().shareMessage + " https://play.google.com/store/apps/details?id=" + getPackageName());
        try {
            startActivity(Intent.createChooser(send, null));
        } catch (ActivityNotFoundException e) {
            Log.w(TAG, "shareApp: nothing on this device can share text");
        }
    }

    // Opens the store app, or the store's web page where there is no store app.
    private void open(String storeUri, String webUri) {
        try {
            startActivity(new Intent(Intent.ACTION_VIEW, Uri.parse(storeUri)));
        } catch (ActivityNotFoundException e) {
            try {
                startActivity(new Intent(Intent.ACTION_VIEW, Uri.parse(webUri)));
            } catch (ActivityNotFoundException e2) {
                Log.w(TAG, "nothing on this device can open " + webUri);
            }
        }
    }
}
